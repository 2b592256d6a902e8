/*
 * Builds the messages the game server sends to its clients and encodes them into frames. Small
 * helpers fix the wire type of a number, the message functions assemble nested maps from a battle,
 * a recorded result or a cancelled battle, and the frame functions wrap the content in a map with
 * an "op" key and encode it. Nothing is kept between calls except two encoded frames, for the rope
 * update and the ready message, which are built on first use and reused from then on.
 */
#include "server/game/game_messages.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/room/value/value_codec.h"

namespace server::online::messages {

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// The cast keeps the low eight bits, so only 0 to 255 survive unchanged: 3 stays 3, but 256 would
// become 0.
Value byte(int v) {
    return Value(static_cast<std::uint8_t>(v));
}
// Goes out as decimal text, not as a numeric type: 250 becomes the string "250" and -1 becomes
// "-1".
Value number(std::int64_t v) {
    return Value(std::to_string(v));
}

ValueMap withStatus(const char* type, bool status, ValueMap data) {
    return ValueMap{{"type", type}, {"status", status}, {"data", std::move(data)}};
}

}  // namespace

// Used for the receiver and for the rival alike, so "myTeam" in a rival's map is the rival's own
// team. `team` is written as given and must match the side the fighter was taken from.
ValueMap participant(const Fighter& fighter, int team) {
    ValueList boosters;
    for (int id : fighter.boosters)
        boosters.push_back(byte(id));
    return ValueMap{{"id", fighter.playerId},
                    {"myTeam", byte(team)},
                    {"heroName", fighter.heroName},
                    {"username", fighter.username},
                    {"boosters", std::move(boosters)}};
}

Value matchStatusIdle() {
    return withStatus("match_status", true, {{"playerStatus", byte(0)}});
}

// "playerStatus" is 0 when idle, 1 while searching and 2 in a battle; the idle message carries no
// battle id.
Value matchStatusSearching(const std::string& battleId) {
    return withStatus("match_status", true, {{"playerStatus", byte(1)}, {"battleId", battleId}});
}

Value matchStatusInBattle(const Battle& battle, int team) {
    // `team` must be 1 or 2, because side() uses it minus 1 as an array index. For team 2 the
    // rival is side 1, and "player" is filled from side 2.
    const int rival = team == 1 ? 2 : 1;
    ValueMap data{{"time", number(battle.secondsLeft())},
                  {"battleId", battle.id()},
                  {"player", participant(battle.side(team), team)},
                  {"rival", participant(battle.side(rival), rival)}};
    return withStatus("match_status", true,
                      {{"playerStatus", byte(2)}, {"battleData", std::move(data)}});
}

// "founded" is 0 for waiting and 1 for found; a refusal puts its own code there, together with a
// false status.
Value matchMakingRefused(int code, std::string_view message) {
    return withStatus("match_making", false, {{"founded", byte(code)}, {"message", message}});
}

Value matchMakingWaiting(const std::string& battleId) {
    return withStatus("match_making", true, {{"founded", byte(0)}, {"battleId", battleId}});
}

Value matchMakingFound(const Battle& battle, int team) {
    const int rival = team == 1 ? 2 : 1;
    return withStatus("match_making", true,
                      {{"founded", byte(1)},
                       {"battleId", battle.id()},
                       {"battleType", byte(0)},
                       {"player", participant(battle.side(team), team)},
                       {"rival", participant(battle.side(rival), rival)},
                       {"message", ""}});
}

Value inMatchBooster(int booster, const std::string& playerId) {
    return ValueMap{{"type", "in_match_booster"},
                    {"data", ValueMap{{"booster", byte(booster)}, {"playerId", playerId}}}};
}

Value gameReady() {
    return ValueMap{{"type", "game_ready"}, {"data", ValueMap{}}};
}

Value leftTheMatch() {
    return ValueMap{{"type", "left_the_match"}, {"data", ValueMap{}}};
}

// Names come from the battle, balances and levels from what was recorded. "winnerTeam" is the
// absolute team number, 0 for a draw, so the client has to compare it with "myTeam". Call it once
// the battle is finished, since the winner means nothing earlier.
Value matchFinished(const Battle& battle, int team, const RecordedResult& mine, int rivalLevel,
                    int earnedXp, int earnedCoin) {
    const Fighter& me = battle.side(team);
    const Fighter& rival = battle.side(team == 1 ? 2 : 1);
    ValueMap player{{"heroName", me.heroName},     {"username", me.username},
                    {"level", number(mine.level)}, {"coin", number(mine.coin)},
                    {"gem", number(mine.gem)},     {"xp", number(mine.xp)}};
    ValueMap rivalMap{
        {"heroName", rival.heroName}, {"username", rival.username}, {"level", number(rivalLevel)}};
    ValueList heros;
    for (const std::string& h : mine.newHeros)
        heros.emplace_back(h);
    ValueMap data{{"player", std::move(player)},
                  {"rival", std::move(rivalMap)},
                  {"earnedXp", number(earnedXp)},
                  {"earnedCoin", number(earnedCoin)},
                  {"winnerTeam", byte(battle.winnerTeam())},
                  {"newLevel", number(mine.newLevel)},
                  {"newHeros", std::move(heros)},
                  {"battleId", battle.id()},
                  {"myTeam", byte(team)},
                  {"status", byte(resultPlayed)}};
    return ValueMap{{"type", "match_finished"}, {"data", std::move(data)}};
}

// Shares its type with a played battle's result and is told apart by "status". The winner is 3,
// which cannot be mistaken for a draw (0) or for either team.
Value matchCancelled(const CancelledBattle& b) {
    const FighterProfile& me = b.player;
    ValueMap player{{"heroName", me.heroName},   {"username", me.username},
                    {"level", number(me.level)}, {"coin", number(me.coin)},
                    {"gem", number(me.gem)},     {"xp", number(me.xp)}};
    ValueMap rival{
        {"heroName", b.rivalHero}, {"username", b.rivalName}, {"level", number(b.rivalLevel)}};
    // What the battle earned, net of its entry: the entry came back, so nothing either way.
    ValueMap data{
        {"player", std::move(player)},     {"rival", std::move(rival)},
        {"earnedXp", number(0)},           {"earnedCoin", number(0)},
        {"winnerTeam", byte(noWinner)},    {"newLevel", number(-1)},
        {"newHeros", ValueList{}},         {"battleId", b.battleId},
        {"status", byte(resultCancelled)}, {"message", "Match cancelled, your gold was returned"}};
    return ValueMap{{"type", "match_finished"}, {"data", std::move(data)}};
}

std::string msgFrame(const Value& message) {
    return platform::encodeValue(ValueMap{{"op", "msg"}, {"message", message}});
}

std::string_view inMatchFrame(double ropePosition, int secondsLeft, std::string& into) {
    // The frame ends in the rope as float64 (8 bytes), the key "time" (5) and the seconds as a
    // fixed int32 (0xd2 and 4 bytes), all big-endian: only those twelve bytes change.
    constexpr std::size_t kTail = 8 + 5 + 1 + 4;
    // Encoded once, then copied for each call; the language makes the first initialisation of a
    // local static thread-safe. The patching below relies on this layout: "time" must stay the
    // last key, right after the rope, and must stay an int32, as a number string would vary in
    // length.
    static const std::string frame = msgFrame(ValueMap{
        {"type", "in_match"},
        {"data", ValueMap{{"ropePosition", 0.0}, {"time", static_cast<std::int32_t>(0)}}}});
    into.assign(frame);
    char* tail = into.data() + into.size() - kTail;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(ropePosition);
    // Writes the lowest byte last, which gives big-endian order on any host: 0.5 has the bits
    // 0x3fe0000000000000, so tail[0] becomes 0x3f and tail[1] 0xe0.
    for (int i = 7; i >= 0; --i) {
        tail[i] = static_cast<char>(bits & 0xff);
        bits >>= 8;
    }
    auto seconds = static_cast<std::uint32_t>(static_cast<std::int32_t>(secondsLeft));
    // Offset 14 skips the rope (8), the key (5) and the type byte (1). With 30 seconds left
    // tail[17] becomes 0x1e and the three bytes before it 0.
    for (int i = 3; i >= 0; --i) {
        tail[14 + i] = static_cast<char>(seconds & 0xff);
        seconds >>= 8;
    }
    // The view points into the caller's buffer and holds only until that buffer is changed or
    // destroyed.
    return into;
}

std::string inMatchFrame(double ropePosition, int secondsLeft) {
    std::string frame;
    inMatchFrame(ropePosition, secondsLeft, frame);
    return frame;
}

const std::string& gameReadyFrame() {
    static const std::string frame = msgFrame(gameReady());
    return frame;
}

std::string joinedFrame(const std::string& sessionId, bool rejoined) {
    return platform::encodeValue(ValueMap{
        {"op", "joined"}, {"room", "mainRoom"}, {"sessionId", sessionId}, {"rejoined", rejoined}});
}

std::string errorFrame(int code, std::string_view message) {
    return platform::encodeValue(
        ValueMap{{"op", "error"}, {"code", static_cast<std::int32_t>(code)}, {"message", message}});
}

// With an empty id "battles" goes out as an empty map; otherwise it has one entry, keyed by the
// battle id.
std::string stateFrame(const std::string& battleId) {
    ValueMap battles;
    if (!battleId.empty()) battles.set(battleId, ValueMap{{"id", battleId}});
    return platform::encodeValue(
        ValueMap{{"op", "state"}, {"state", ValueMap{{"battles", std::move(battles)}}}});
}

std::string leftFrame() {
    return platform::encodeValue(ValueMap{{"op", "left"}});
}

std::string redirectFrame(const std::string& url) {
    return platform::encodeValue(ValueMap{{"op", "redirect"}, {"url", url}});
}

}  // namespace server::online::messages
