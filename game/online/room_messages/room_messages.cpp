/*
 * Builds the messages the game sends to the room and parses the ones it receives into typed
 * records. Outgoing messages mostly share one envelope, a "type" beside a "data" map. The readers
 * work the other way: they look up the keys they need, check them all, and only then fill a
 * record. A required key that is missing or of the wrong type makes a reader return nullopt, so
 * callers never see a half-filled record. No state is kept between calls, so the functions can be
 * called in any order.
 */
#include "game/online/room_messages/room_messages.h"

namespace game {

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// The data map is taken by value and moved into the envelope, so callers that built it locally
// pass it with std::move.
ValueMap withData(const char* type, ValueMap data) {
    ValueMap message;
    message.set("type", type).set("data", Value(std::move(data)));
    return message;
}

Value intList(const std::vector<std::int32_t>& values) {
    ValueList list;
    list.reserve(values.size());
    for (std::int32_t v : values)
        list.emplace_back(v);
    return Value(std::move(list));
}

// Null when the message carries no "data" map; the readers test for that before looking up a key.
const ValueMap* dataOf(const ValueMap& message) {
    return message.mapAt("data");
}

// Shared by both sides of a result. The totals are demanded of the player only; for the rival they
// stay empty and are not looked at, so their absence there does not fail the parse.
std::optional<ResultSide> readResultSide(const ValueMap& map, bool isPlayer) {
    ResultSide side;
    const std::string* hero = map.stringAt("heroName");
    const std::string* name = map.stringAt("username");
    const std::string* level = map.stringAt("level");
    // The level is read twice, as the text received and as a number; text that does not parse as a
    // number rejects the side.
    const auto levelNumber = map.numberStringAt("level");
    if (!hero || !name || !level || !levelNumber) return std::nullopt;
    side.heroName = *hero;
    side.username = *name;
    side.levelText = *level;
    side.level = *levelNumber;
    if (isPlayer) {
        side.coin = map.numberString64At("coin");
        side.gem = map.numberString64At("gem");
        side.xp = map.numberString64At("xp");
        if (!side.coin || !side.gem || !side.xp) return std::nullopt;
    }
    return side;
}

}  // namespace

// Join options are a flat map with the token at the top level, not the type and data envelope.
ValueMap mainRoomJoinOptions(const std::string& token) {
    return ValueMap{{"token", Value(token)}};
}

// The one request built here without a "data" map: it has nothing to say beyond its type.
ValueMap getMatchStatusMessage() {
    return ValueMap{{"type", Value(room_message_types::kGetMatchStatus)}};
}

ValueMap matchMakingMessage(const std::vector<std::int32_t>& boosters,
                            const std::vector<std::int32_t>& freeBoosters, bool hardMode) {
    // The mode is fixed at 0; callers choose only the boosters and the hard mode flag.
    ValueMap data;
    data.set("mode", Value(std::int32_t{0}))
        .set("boosters", intList(boosters))
        .set("freeBoosters", intList(freeBoosters))
        .set("hardMode", Value(hardMode));
    return withData(room_message_types::kMatchMaking, std::move(data));
}

ValueMap leftTheMatchMessage(const std::string& battleId) {
    return withData(room_message_types::kLeftTheMatch, ValueMap{{"battleId", Value(battleId)}});
}

ValueMap gameReadyMessage(const std::string& battleId) {
    return withData(room_message_types::kGameReady, ValueMap{{"battleId", Value(battleId)}});
}

ValueMap inMatchMessage(const std::string& battleId, const std::string& playerId) {
    ValueMap data;
    data.set("battleId", Value(battleId)).set("playerId", Value(playerId));
    return withData(room_message_types::kInMatch, std::move(data));
}

ValueMap activeBoosterMessage(const std::string& battleId, std::int32_t boosterId) {
    ValueMap data;
    data.set("battleId", Value(battleId)).set("boosterId", Value(boosterId));
    return withData(room_message_types::kActiveBooster, std::move(data));
}

ValueMap matchFinishedMessage(const std::string& battleId) {
    return withData(room_message_types::kMatchFinished, ValueMap{{"battleId", Value(battleId)}});
}

const std::string* messageType(const ValueMap& message) {
    return message.stringAt("type");
}

// Reads one side of a battle, used for both the player and the rival. An empty booster list is
// accepted, but one element that is not a byte rejects the whole participant, unlike the hero list
// of a result, which skips bad elements.
std::optional<Participant> readParticipant(const ValueMap& map) {
    Participant p;
    const std::string* id = map.stringAt("id");
    const auto team = map.byteAt("myTeam");
    const std::string* hero = map.stringAt("heroName");
    const std::string* name = map.stringAt("username");
    const ValueList* boosters = map.listAt("boosters");
    if (!id || !team || !hero || !name || !boosters) return std::nullopt;
    for (const Value& b : *boosters) {
        const auto booster = b.asByte();
        if (!booster) return std::nullopt;
        p.boosters.push_back(*booster);
    }
    p.id = *id;
    p.myTeam = *team;
    p.heroName = *hero;
    p.username = *name;
    // Keeps the complete map beside the parsed fields, so keys that are not read here remain
    // available.
    p.raw = map;
    return p;
}

// Widens the booster bytes to the 32-bit integers that matchMakingMessage takes.
std::vector<std::int32_t> boostersAsInts(const Participant& side) {
    return std::vector<std::int32_t>(side.boosters.begin(), side.boosters.end());
}

// A status of false is still a valid reply: it returns with the server's text and no player
// status. Nullopt means the message itself could not be read.
std::optional<MatchStatus> readMatchStatus(const ValueMap& message) {
    MatchStatus out;
    const auto status = message.boolAt("status");
    const ValueMap* data = dataOf(message);
    if (!status || !data) return std::nullopt;
    out.status = *status;
    if (!out.status) {
        const std::string* text = data->stringAt("message");
        if (!text) return std::nullopt;
        out.message = *text;
        return out;
    }
    const auto playerStatus = data->byteAt("playerStatus");
    if (!playerStatus) return std::nullopt;
    out.playerStatus = *playerStatus;
    // Only these two states carry further keys. Any other playerStatus is returned as it is, with
    // battleId and battleData left unset, so callers must check the state before using either.
    if (out.playerStatus == kPlayerSearching) {
        const std::string* battleId = data->stringAt("battleId");
        if (!battleId) return std::nullopt;
        out.battleId = *battleId;
    } else if (out.playerStatus == kPlayerInBattle) {
        const ValueMap* battle = data->mapAt("battleData");
        if (!battle) return std::nullopt;
        BattleData b;
        const auto time = battle->numberStringAt("time");
        const std::string* battleId = battle->stringAt("battleId");
        const ValueMap* player = battle->mapAt("player");
        const ValueMap* rival = battle->mapAt("rival");
        if (!time || !battleId || !player || !rival) return std::nullopt;
        // Both sides must parse, or the whole status is refused; a battle cannot be resumed with
        // one participant known.
        auto playerSide = readParticipant(*player);
        auto rivalSide = readParticipant(*rival);
        if (!playerSide || !rivalSide) return std::nullopt;
        b.time = *time;
        b.battleId = *battleId;
        b.player = std::move(*playerSide);
        b.rival = std::move(*rivalSide);
        out.battleData = std::move(b);
    }
    return out;
}

// Checks only that a status and a data map exist, and passes a false status on too. The contents
// of data are left for a later reader such as readFoundBattle.
std::optional<MatchMakingReply> readMatchMaking(const ValueMap& message) {
    const auto status = message.boolAt("status");
    const ValueMap* data = dataOf(message);
    if (!status || !data) return std::nullopt;
    return MatchMakingReply{*status, *data};
}

// Takes the inner data map, not the whole message as the other message readers do. Both
// participants are parsed before anything is moved into the result, and one bad side rejects the
// battle.
std::optional<FoundBattle> readFoundBattle(const ValueMap& data) {
    FoundBattle found;
    const auto type = data.byteAt("battleType");
    if (!type) return std::nullopt;
    found.battleType = *type;
    const std::string* battleId = data.stringAt("battleId");
    const ValueMap* player = data.mapAt("player");
    const ValueMap* rival = data.mapAt("rival");
    if (!battleId || !player || !rival) return std::nullopt;
    auto playerSide = readParticipant(*player);
    auto rivalSide = readParticipant(*rival);
    if (!playerSide || !rivalSide) return std::nullopt;
    found.battleId = *battleId;
    found.player = std::move(*playerSide);
    found.rival = std::move(*rivalSide);
    return found;
}

// No range is enforced on the position; the caller gets the number as received.
std::optional<double> readRopePosition(const ValueMap& message) {
    const ValueMap* data = dataOf(message);
    return data ? data->doubleAt("ropePosition") : std::nullopt;
}

// Accepts 0 to 3600 inclusive: 0 and 3600 pass, while -1 and 3601 give nullopt just like a missing
// time.
std::optional<std::int32_t> readSecondsLeft(const ValueMap& message) {
    const ValueMap* data = dataOf(message);
    const auto seconds = data ? data->intAt("time") : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds > 3600) return std::nullopt;
    return seconds;
}

std::optional<BoosterPlayed> readInMatchBooster(const ValueMap& message) {
    const ValueMap* data = dataOf(message);
    if (!data) return std::nullopt;
    const auto booster = data->byteAt("booster");
    const std::string* playerId = data->stringAt("playerId");
    if (!booster || !playerId) return std::nullopt;
    return BoosterPlayed{*booster, *playerId};
}

// Reads in two tiers. The sides, earnings, winner, new level and hero list are required, and
// lacking one refuses the result; battleId, myTeam, status and message are optional and fall back
// to defaults.
std::optional<MatchResult> readMatchFinished(const ValueMap& message) {
    const ValueMap* data = dataOf(message);
    if (!data) return std::nullopt;
    const ValueMap* player = data->mapAt("player");
    const ValueMap* rival = data->mapAt("rival");
    if (!player || !rival) return std::nullopt;
    auto playerSide = readResultSide(*player, true);
    auto rivalSide = readResultSide(*rival, false);
    const auto earnedXp = data->numberStringAt("earnedXp");
    const auto earnedCoin = data->numberStringAt("earnedCoin");
    const auto winner = data->byteAt("winnerTeam");
    const auto newLevel = data->numberStringAt("newLevel");
    const ValueList* heroes = data->listAt("newHeros");
    // An empty hero list passes, since only the absence of the list counts as a failure.
    if (!playerSide || !rivalSide || !earnedXp || !earnedCoin || !winner || !newLevel || !heroes)
        return std::nullopt;
    MatchResult result;
    // One element that is no hero key costs that element, not the whole result: dropping the
    // message would leave the match without an end.
    for (const Value& h : *heroes)
        if (const std::string* key = h.asString()) result.newHeros.push_back(*key);
    result.player = std::move(*playerSide);
    result.rival = std::move(*rivalSide);
    result.earnedXp = *earnedXp;
    result.earnedCoin = *earnedCoin;
    result.winnerTeam = *winner;
    result.newLevel = *newLevel;
    // The keys a result told after a join needs; a wrong type counts as absent.
    if (const std::string* id = data->stringAt("battleId")) result.battleId = *id;
    // Stays empty when absent rather than becoming 0, because resultNotice tells a missing team
    // apart from a known one before it compares with winnerTeam.
    result.myTeam = data->byteAt("myTeam");
    // A result that names no status counts as played, so only an explicit cancelled status leads
    // to the cancelled notice.
    result.status = data->byteAt("status").value_or(kResultPlayed);
    if (const std::string* text = data->stringAt("message")) result.message = *text;
    return result;
}

}  // namespace game
