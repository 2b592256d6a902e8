/*
 * Checks how the game's room messages are built and read, and how the room state is decoded.
 * Builder output is compared with an exact printed form. For the readers, small helpers assemble a
 * well-formed message, edit() spoils one entry where a bad message is needed, and wire() encodes
 * and decodes it so the reader meets the types a received message would have. A reader gives an
 * empty result for a message it drops, so tests assert presence before looking at fields. The
 * fixtures are shared, so changing a value in one means changing the expectations that quote it.
 */
#include "game/online/room_messages/room_messages.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/online/room_messages/room_state.h"
#include "platform/room/value/value_codec.h"

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// The cast picks the byte kind of Value; a plain int would make a 32-bit one. Arguments must lie
// in 0 to 255, since the cast wraps: 258 would become 2.
Value u8(int v) {
    return Value(static_cast<std::uint8_t>(v));
}

// What the game reads went over the wire first, as the server's bytes would.
ValueMap wire(const ValueMap& m) {
    // The map is copied out before the decoded temporary dies, so a reference must not be returned
    // here. The trip also changes types: a 32-bit int from 0 to 255 comes back as a byte, so a
    // case that needs a real int has to use a value outside that range. A map that fails to decode
    // would be dereferenced unchecked.
    return *platform::decodeValue(platform::encodeValue(Value(m)))->asMap();
}

ValueMap participant(const char* id, int team) {
    return ValueMap{{"id", Value(id)},
                    {"myTeam", u8(team)},
                    {"heroName", Value("ninja")},
                    {"username", Value("Sam")},
                    {"boosters", Value(ValueList{u8(0), u8(3)})}};
}

// The status flag sits beside "data", not inside it; one of the drop cases below depends on that
// difference.
ValueMap matchStatus(bool status, ValueMap data) {
    return ValueMap{{"type", Value("match_status")},
                    {"status", Value(status)},
                    {"data", Value(std::move(data))}};
}

// The time is digits in a string, as the reader demands, while the teams inside the participants
// are bytes. The two sides differ in id and team, so a reader that swapped them would be caught.
ValueMap battleData() {
    return ValueMap{{"time", Value("17")},
                    {"battleId", Value("b-9")},
                    {"player", Value(participant("p1", 1))},
                    {"rival", Value(participant("p2", 2))}};
}

// Coin, gem and xp go to the player's side alone, which lets the tests show that a rival without
// them is still accepted. Numbers are text here, level included.
ValueMap resultSide(bool player) {
    ValueMap m{{"heroName", Value("boy")}, {"username", Value("Ann")}, {"level", Value("3")}};
    if (player) m.set("coin", Value("120")).set("gem", Value("4")).set("xp", Value("90"));
    return m;
}

// Mixes the two number forms on purpose of the format: the winning team is a byte, whereas
// earnings and the new level are number strings. The earned amounts differ from the player's own
// coin and xp, so mixing up the fields would show.
ValueMap matchFinished() {
    return ValueMap{{"type", Value("match_finished")},
                    {"data", Value(ValueMap{{"player", Value(resultSide(true))},
                                            {"rival", Value(resultSide(false))},
                                            {"earnedXp", Value("40")},
                                            {"earnedCoin", Value("25")},
                                            {"winnerTeam", u8(2)},
                                            {"newLevel", Value("-1")},
                                            {"newHeros", Value(ValueList{Value("witch")})}})}};
}

// A copy of `m` with the entry at `path` (keys, outermost first) replaced or removed.
ValueMap edit(ValueMap m, std::vector<std::string> path, std::optional<Value> value) {
    // Held in a std::function because the lambda calls itself by name. `m` was taken by value, so
    // the caller's fixture stays as it was.
    std::function<void(ValueMap&, std::size_t)> go = [&](ValueMap& at, std::size_t i) {
        // The last key is the one to change. The path must hold at least one key: with an empty
        // one this test never matches and path[0] is read out of bounds.
        if (i + 1 == path.size()) {
            if (value) {
                at.set(path[i], *value);
            } else {
                at.erase(path[i]);
            }
            return;
        }
        // Works on a copy of the nested map, so each key before the last must name an existing
        // map. For {"data", "playerStatus"}, the first call copies "data", the second changes
        // "playerStatus" in that copy.
        ValueMap inner = *at.mapAt(path[i]);
        go(inner, i + 1);
        // Without this write-back the change would be lost with the copy. Setting an existing key
        // keeps its place, so the order of entries is unchanged.
        at.set(path[i], Value(std::move(inner)));
    };
    go(m, 0);
    return m;
}

}  // namespace

// Compares printed text, so a reordered key, a renamed key or a changed number type all fail. The
// i32 suffix marks a 32-bit int, which a bare number comparison would not tell from a byte.
TEST(RoomMessages, BuildersWriteExactKeysOrderAndTypes) {
    const std::pair<ValueMap, const char*> cases[] = {
        {game::mainRoomJoinOptions("tok"), R"({"token":"tok"})"},
        {game::getMatchStatusMessage(), R"({"type":"get_match_status"})"},
        {game::matchMakingMessage({0, 2}, {3}, true),
         R"({"type":"match_making","data":{"mode":0i32,"boosters":[0i32,2i32],"freeBoosters":[3i32],"hardMode":true}})"},
        {game::matchMakingMessage({}, {}, false),
         R"({"type":"match_making","data":{"mode":0i32,"boosters":[],"freeBoosters":[],"hardMode":false}})"},
        {game::leftTheMatchMessage("b1"), R"({"type":"left_the_match","data":{"battleId":"b1"}})"},
        {game::gameReadyMessage("b1"), R"({"type":"game_ready","data":{"battleId":"b1"}})"},
        {game::inMatchMessage("b1", "p1"),
         R"({"type":"in_match","data":{"battleId":"b1","playerId":"p1"}})"},
        {game::activeBoosterMessage("b1", 1),
         R"({"type":"active_booster","data":{"battleId":"b1","boosterId":1i32}})"},
        {game::matchFinishedMessage("b1"), R"({"type":"match_finished","data":{"battleId":"b1"}})"},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(Value(message).debugString(), expected);
    // Ints keep their 32-bit marker on the wire even when small.
    const std::string bytes = platform::encodeValue(Value(game::activeBoosterMessage("b", 0)));
    // The booster id is the last field written, so the final five bytes are its marker and four
    // value bytes. The explicit length 5 is needed because the literal contains zero bytes;
    // without it the string would end after the first byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\xd2\x00\x00\x00\x00", 5));
}

TEST(RoomMessages, ReadsMatchStatusForEachPlayerStatus) {
    auto idle = game::readMatchStatus(wire(matchStatus(true, ValueMap{{"playerStatus", u8(0)}})));
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle->status);
    EXPECT_EQ(idle->playerStatus, game::kPlayerIdle);

    auto searching = game::readMatchStatus(
        wire(matchStatus(true, ValueMap{{"playerStatus", u8(1)}, {"battleId", Value("b-1")}})));
    ASSERT_TRUE(searching);
    EXPECT_EQ(searching->battleId, "b-1");

    auto inBattle = game::readMatchStatus(wire(
        matchStatus(true, ValueMap{{"playerStatus", u8(2)}, {"battleData", Value(battleData())}})));
    // Both levels are checked first, because the battle data is itself optional and is
    // dereferenced below.
    ASSERT_TRUE(inBattle && inBattle->battleData);
    EXPECT_EQ(inBattle->battleData->time, 17);
    EXPECT_EQ(inBattle->battleData->battleId, "b-9");
    EXPECT_EQ(inBattle->battleData->player.id, "p1");
    EXPECT_EQ(inBattle->battleData->rival.myTeam, 2);
    EXPECT_EQ(game::boostersAsInts(inBattle->battleData->player),
              (std::vector<std::int32_t>{0, 3}));
    // The participant's whole map is kept beside the parsed fields, including entries such as the
    // hero name.
    EXPECT_EQ(inBattle->battleData->player.raw, participant("p1", 1));

    // A refusal carries a message and no player status, so the status flag decides which fields
    // are required.
    auto refused =
        game::readMatchStatus(wire(matchStatus(false, ValueMap{{"message", Value("down")}})));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->status);
    EXPECT_EQ(refused->message, "down");

    // An unknown player status is read; acting on it is the caller's choice.
    auto other = game::readMatchStatus(wire(matchStatus(true, ValueMap{{"playerStatus", u8(9)}})));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->playerStatus, 9);
}

TEST(RoomMessages, DropsMessagesWithAMissingOrMistypedField) {
    // Both bases have the shape the previous test reads successfully, so a rejection below comes
    // from the edit and not from the fixture.
    const ValueMap battle =
        matchStatus(true, ValueMap{{"playerStatus", u8(2)}, {"battleData", Value(battleData())}});
    const ValueMap searching =
        matchStatus(true, ValueMap{{"playerStatus", u8(1)}, {"battleId", Value("b")}});
    struct Case {
        const char* what;
        ValueMap message;
    };
    // The wide numbers are chosen to survive wire() as ints. Cut to a byte, 258 would turn into 2,
    // a valid in-battle status, and 300 into 44, so a reader that narrowed instead of rejecting
    // would be caught.
    const Case statusCases[] = {
        {"status only inside data",
         ValueMap{{"type", Value("match_status")},
                  {"data", Value(ValueMap{{"status", Value(true)}, {"playerStatus", u8(0)}})}}},
        {"status as a byte", edit(battle, {"status"}, u8(1))},
        {"no data", edit(battle, {"data"}, std::nullopt)},
        {"player status as a wide int",
         edit(battle, {"data", "playerStatus"}, Value(std::int32_t{258}))},
        {"player status as text", edit(battle, {"data", "playerStatus"}, Value("2"))},
        {"searching without battle id", edit(searching, {"data", "battleId"}, std::nullopt)},
        {"time not a number string", edit(battle, {"data", "battleData", "time"}, Value("17s"))},
        {"time as a number", edit(battle, {"data", "battleData", "time"}, u8(17))},
        {"rival missing", edit(battle, {"data", "battleData", "rival"}, std::nullopt)},
        {"team as text", edit(battle, {"data", "battleData", "player", "myTeam"}, Value("1"))},
        {"booster beyond a byte", edit(battle, {"data", "battleData", "player", "boosters"},
                                       Value(ValueList{u8(1), Value(std::int32_t{300})}))},
        {"refusal without message", matchStatus(false, ValueMap{})},
    };
    for (const auto& c : statusCases)
        EXPECT_FALSE(game::readMatchStatus(wire(c.message))) << c.what;

    // A rope that arrives as an integer is not a rope: the server must send a double.
    const ValueMap rope{{"type", Value("in_match")},
                        {"data", Value(ValueMap{{"ropePosition", Value(0.0)}})}};
    EXPECT_EQ(game::readRopePosition(wire(rope)), 0.0);
    // Zero arrives as a byte and -1 as an int, so the two checks cover both integer kinds.
    EXPECT_FALSE(game::readRopePosition(wire(edit(rope, {"data", "ropePosition"}, u8(0)))));
    EXPECT_FALSE(game::readRopePosition(
        wire(edit(rope, {"data", "ropePosition"}, Value(std::int32_t{-1})))));

    const ValueMap booster{
        {"type", Value("in_match_booster")},
        {"data", Value(ValueMap{{"booster", u8(1)}, {"playerId", Value("p2")}})}};
    auto played = game::readInMatchBooster(wire(booster));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->booster, 1);
    EXPECT_EQ(played->playerId, "p2");
    EXPECT_FALSE(game::readInMatchBooster(wire(edit(booster, {"data", "booster"}, Value(1.0)))));
    EXPECT_FALSE(game::readInMatchBooster(wire(edit(booster, {"data", "playerId"}, std::nullopt))));

    const ValueMap finished = matchFinished();
    const Case finishedCases[] = {
        {"player coin missing", edit(finished, {"data", "player", "coin"}, std::nullopt)},
        {"earned xp as a number", edit(finished, {"data", "earnedXp"}, u8(40))},
        {"winner as text", edit(finished, {"data", "winnerTeam"}, Value("2"))},
        {"new level not a number", edit(finished, {"data", "newLevel"}, Value("none"))},
        {"new heroes not a list", edit(finished, {"data", "newHeros"}, Value("witch"))},
        {"rival level missing", edit(finished, {"data", "rival", "level"}, std::nullopt)},
    };
    for (const auto& c : finishedCases)
        EXPECT_FALSE(game::readMatchFinished(wire(c.message))) << c.what;
}

TEST(RoomMessages, ReadsTheMatchResultAndFoundBattle) {
    auto result = game::readMatchFinished(wire(matchFinished()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->player.coin, 120);
    EXPECT_EQ(result->player.xp, 90);
    EXPECT_EQ(result->player.levelText, "3");
    // An absent coin is an empty value on the rival, though the same gap on the player's side
    // drops the message.
    EXPECT_FALSE(result->rival.coin);
    EXPECT_EQ(result->earnedXp, 40);
    EXPECT_EQ(result->earnedCoin, 25);
    EXPECT_EQ(result->winnerTeam, 2);
    EXPECT_EQ(result->newLevel, -1);
    EXPECT_EQ(result->newHeros, std::vector<std::string>{"witch"});
    // An element that is not text is skipped; the rest of the result stands.
    auto mixed =
        game::readMatchFinished(wire(edit(matchFinished(), {"data", "newHeros"},
                                          Value(ValueList{u8(3), Value("ninja"), Value(1.5)}))));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->newHeros, std::vector<std::string>{"ninja"});
    EXPECT_EQ(mixed->earnedCoin, 25);

    const ValueMap found{{"type", Value("match_making")},
                         {"status", Value(true)},
                         {"data", Value(ValueMap{{"founded", u8(1)},
                                                 {"battleId", Value("b-2")},
                                                 {"battleType", u8(0)},
                                                 {"player", Value(participant("p1", 1))},
                                                 {"rival", Value(participant("p2", 2))}})}};
    auto reply = game::readMatchMaking(wire(found));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->status);
    EXPECT_EQ(reply->data.byteAt("founded"), game::kFoundRival);
    // Reading takes two steps: the first reader leaves "data" as a map, the caller looks at
    // "founded", and then this one parses the battle from it.
    auto battle = game::readFoundBattle(reply->data);
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->battleId, "b-2");
    EXPECT_EQ(battle->rival.id, "p2");
    EXPECT_FALSE(game::readMatchMaking(wire(edit(found, {"status"}, std::nullopt))));
}

TEST(RoomState, DecodesTheSchemaAndRejectsOtherShapes) {
    // The state is passed in directly, without wire(). Entry "b" has no id, so it shows the
    // default "123", while an id of the wrong type is refused further down.
    auto state = game::decodeMainState(ValueMap{
        {"battles",
         Value(ValueMap{{"a", Value(ValueMap{{"id", Value("b-1")}})}, {"b", Value(ValueMap{})}})}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->battles.at("a").id, "b-1");
    EXPECT_EQ(state->battles.at("b").id, "123");
    EXPECT_TRUE(game::decodeMainState(ValueMap{})->battles.empty());
    EXPECT_FALSE(game::decodeMainState(ValueMap{{"battles", Value(ValueList{})}}));
    EXPECT_FALSE(game::decodeMainState(ValueMap{{"battles", Value(ValueMap{{"a", u8(1)}})}}));
    EXPECT_FALSE(game::decodeMainState(
        ValueMap{{"battles", Value(ValueMap{{"a", Value(ValueMap{{"id", u8(1)}})}})}}));
}
