// The vocabulary of the main room: builders for every message the game sends and readers for
// every message it reads.
//
// Builders write the exact keys, key order and wire types the game server expects ("type"
// first, then "data"; ints as signed 32-bit). Readers are strict about types (a byte field must
// be a byte, "ropePosition" a double, number strings decimal text) and return an empty optional
// when a field the message needs is missing or of another type, so that a handler simply drops
// such a message. They read everything before the caller acts, so a bad field never leaves
// half a message applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/value/value.h"

namespace game {

namespace room_message_types {
inline constexpr const char* kGetMatchStatus = "get_match_status";
inline constexpr const char* kMatchStatus = "match_status";
inline constexpr const char* kMatchMaking = "match_making";
inline constexpr const char* kMatchMakingReady = "match_making_ready";
inline constexpr const char* kLeftTheMatch = "left_the_match";
inline constexpr const char* kGameReady = "game_ready";
inline constexpr const char* kInMatch = "in_match";
inline constexpr const char* kInMatchBooster = "in_match_booster";
inline constexpr const char* kActiveBooster = "active_booster";
inline constexpr const char* kMatchFinished = "match_finished";
}  // namespace room_message_types

inline constexpr const char* kMainRoomName = "mainRoom";

// The room error that answers a frame the server dropped for going beyond the frame rate; the
// room stays joined.
inline constexpr int kRoomErrorFrameDropped = 4008;

// Player status of "match_status".
inline constexpr std::uint8_t kPlayerIdle = 0;
inline constexpr std::uint8_t kPlayerSearching = 1;
inline constexpr std::uint8_t kPlayerInBattle = 2;

// Found codes of "match_making".
inline constexpr std::uint8_t kFoundRival = 1;
inline constexpr std::uint8_t kFoundMaintenance = 5;
inline constexpr std::uint8_t kFoundExpired = 6;
inline constexpr std::uint8_t kFoundCooldown = 7;

// The only battle kind this game plays.
inline constexpr std::uint8_t kBattleTypeOnline = 0;

// ---- Sent by the game ----

platform::ValueMap mainRoomJoinOptions(const std::string& token);
platform::ValueMap getMatchStatusMessage();
platform::ValueMap matchMakingMessage(const std::vector<std::int32_t>& boosters,
                                      const std::vector<std::int32_t>& freeBoosters, bool hardMode);
platform::ValueMap leftTheMatchMessage(const std::string& battleId);
platform::ValueMap gameReadyMessage(const std::string& battleId);
platform::ValueMap inMatchMessage(const std::string& battleId, const std::string& playerId);
platform::ValueMap activeBoosterMessage(const std::string& battleId, std::int32_t boosterId);
platform::ValueMap matchFinishedMessage(const std::string& battleId);

// ---- Read by the game ----

// "type" when it is a string, else null (the message is to be ignored).
const std::string* messageType(const platform::ValueMap& message);

// One side of a battle, with the map as the server sent it (handed on as is).
struct Participant {
    std::string id;
    std::uint8_t myTeam = 0;
    std::string heroName;
    std::string username;
    std::vector<std::uint8_t> boosters;
    platform::ValueMap raw;
};
std::optional<Participant> readParticipant(const platform::ValueMap& map);
// A participant's "boosters" widened for the hand-over lists.
std::vector<std::int32_t> boostersAsInts(const Participant& side);

struct BattleData {
    std::int32_t time = 0;  // seconds left on the battle clock
    std::string battleId;
    Participant player;
    Participant rival;
};

// "match_status". Only the fields its status and player status need are required: the message
// for status false, the battle id for player status 1, the battle data for player status 2.
struct MatchStatus {
    bool status = false;
    std::string message;
    std::uint8_t playerStatus = 0;
    std::string battleId;
    std::optional<BattleData> battleData;
};
std::optional<MatchStatus> readMatchStatus(const platform::ValueMap& message);

// "match_making": the top-level status and the data map, whose fields the matchmaking screen
// reads in its own order (its refusals need only some of them).
struct MatchMakingReply {
    bool status = false;
    platform::ValueMap data;
};
std::optional<MatchMakingReply> readMatchMaking(const platform::ValueMap& message);
// The found reply's battle: "battleType", "battleId", "player", "rival".
struct FoundBattle {
    std::uint8_t battleType = 0;
    std::string battleId;
    Participant player;
    Participant rival;
};
std::optional<FoundBattle> readFoundBattle(const platform::ValueMap& data);

// "in_match": the rope in this client's orientation.
std::optional<double> readRopePosition(const platform::ValueMap& message);
// "in_match": the whole seconds left on the server's battle clock; absent from servers that
// do not send it (and for a wrong type, or a value outside 0..3600).
std::optional<std::int32_t> readSecondsLeft(const platform::ValueMap& message);

struct BoosterPlayed {
    std::uint8_t booster = 0;
    std::string playerId;
};
std::optional<BoosterPlayed> readInMatchBooster(const platform::ValueMap& message);

// One side of "match_finished". Numbers come as text; the level is shown as sent.
struct ResultSide {
    std::string heroName;
    std::string username;
    std::string levelText;
    std::int32_t level = 0;
    // The player's new totals (64-bit, like every balance); absent for the rival.
    std::optional<std::int64_t> coin, gem, xp;
};

// "status" of "match_finished": the battle was played, or it was cancelled (settled without a
// result after the server stopped: the entry and the bought boosters given back).
inline constexpr std::uint8_t kResultPlayed = 0;
inline constexpr std::uint8_t kResultCancelled = 1;

struct MatchResult {
    ResultSide player;
    ResultSide rival;
    std::int32_t earnedXp = 0;
    std::int32_t earnedCoin = 0;
    std::uint8_t winnerTeam = 0;  // 0 draw, 1 or 2 (3: no winner, a cancelled battle)
    std::int32_t newLevel = -1;   // -1: no level reached
    std::vector<std::string> newHeros;
    // Optional keys, empty or absent from servers that do not send them.
    std::string battleId;
    std::optional<std::uint8_t> myTeam;
    std::uint8_t status = kResultPlayed;
    std::string message;
};
std::optional<MatchResult> readMatchFinished(const platform::ValueMap& message);

}  // namespace game
