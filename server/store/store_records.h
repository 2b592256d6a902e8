#pragma once
// The rows the store keeps, as plain values. They are the server's own bookkeeping; the wire
// records (`Player`, `Hero`) are made from them by the service layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct AccountRow {
    int64_t id = 0;
    std::string username;
    std::string passwordHash;  // argon2id string as libsodium writes it
    std::string email;
    std::string deviceId;
    int level = 1;
    // Amounts are 64-bit from the store to the client's records, so that no balance wraps.
    int64_t xp = 0;
    int64_t coin = 0;
    int64_t gem = 0;
    std::string heroName;
    int totalVictory = 0;
    int totalDefeat = 0;
    int totalDraw = 0;
    double secondsPlayed = 0;
    bool tutorialUpgradeUsed = false;
    int64_t freeGoldTakenAt = 0;  // unix seconds; 0: never taken
    int64_t createdAt = 0;

    int matchesPlayed() const { return totalVictory + totalDefeat + totalDraw; }
};

struct HeroLevelRow {
    std::string hero;  // hero key
    int level = 1;
};

struct TokenRow {
    int64_t playerId = 0;
    int64_t expiresAt = 0;  // unix seconds
};

enum class BattleKind { bot = 0, online = 1 };

struct BattleRow {
    std::string id;
    int64_t playerId = 0;
    BattleKind kind = BattleKind::bot;
    bool hardMode = false;
    std::vector<int> boosters;  // bought and granted, as handed to the match
    int64_t startedAtMs = 0;
    std::optional<int64_t> endedAtMs;  // empty while the battle is open
    int winStatus = 0;                 // once ended: 1 won, 0 draw, -1 lost, or kBattleAbandoned
    // The gold the battle's entry cost this player (fee and bought boosters), given back when
    // the battle is settled without a result; -1 for rows from before it was kept.
    int64_t paidCoin = -1;
    // The game server node that runs the battle ("" for a single server).
    std::string node;
    // Something about this battle the player has not been told of yet (told at their next
    // join): a settlement, or the result kept in `notice` because they were away at its end.
    bool toTell = false;
    std::string notice;  // the result as it was sent, hex-encoded; empty for a settlement
};

// The result of a battle that closed without one (left open, or reported too late).
inline constexpr int kBattleAbandoned = 2;

// The first answer to a paying request, kept for repeats of its Idempotency-Key.
struct IdempotentReplyRow {
    int64_t playerId = 0;
    std::string key;
    std::string route;        // "POST /api/hero/buy"
    std::string requestBody;  // as sent: a key reused for another request is refused
    std::string reply;        // the reply body as first sent
    int apiStatus = 0;
    int64_t createdAt = 0;
};

}  // namespace server
