#pragma once
// What the game server needs of storage: who a token belongs to, the side a player brings into
// a battle, and the battle's result written in one transaction. quorvi-server adapts its store
// to this; the calls may block, so the game server makes them off its game thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::game {

// A player's profile as a battle needs it, with the selected hero's record.
struct FighterProfile {
    std::int64_t accountId = 0;
    std::string username;
    std::string heroName;
    int heroLevel = 1;
    int level = 1;
    int xp = 0;
    int coin = 0;
    int gem = 0;
    int strength = 0;
    double upgradeStrength = 0;
};

// One human side's result. coinDelta already holds the entry fee and the boosters paid.
struct BattleRecord {
    std::int64_t accountId = 0;
    int outcome = 0;  // 1 won, 0 draw, -1 lost
    int earnedXp = 0;
    int coinDelta = 0;
};

// The profile after the result was written.
struct RecordedResult {
    int level = 1;
    int xp = 0;
    int coin = 0;
    int gem = 0;
    int newLevel = -1;  // the level reached, or -1
    std::vector<std::string> newHeros;
};

class GameStore {
public:
    virtual ~GameStore() = default;
    virtual std::optional<std::int64_t> accountForToken(std::string_view token) = 0;
    virtual std::optional<FighterProfile> fighter(std::int64_t accountId) = 0;
    // Both sides of a battle (one or two humans), all or nothing; empty when it failed.
    virtual std::optional<std::vector<RecordedResult>> recordBattle(
        const std::vector<BattleRecord>& records) = 0;
};

}  // namespace server::game
