#pragma once
// What the game server needs of storage: who a token belongs to, the side a player brings into
// a battle, the entry charge when a battle is made, the result written in one transaction, and
// the settlement of battles that a stopped server left open.
// quorvi-server's services stand behind it (ServiceGameStore); the calls may block, so the
// game server makes them off its game thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::online {

// A player's profile as a battle needs it, with the selected hero's pull step.
struct FighterProfile {
    std::int64_t accountId = 0;
    std::string username;
    std::string heroName;
    int level = 1;
    std::int64_t xp = 0;
    std::int64_t coin = 0;
    std::int64_t gem = 0;
    double pullStep = 0.01;
};

// The entry fee and bought boosters charged for one battle.
struct EntryCharge {
    int status = 0;  // 200 charged; 403 not enough gold; 503 maintenance; other: refused
    std::string message;
    std::vector<int> boosters;  // what the player may use: bought, and the free ones granted
};

// One human side's result; the entry was charged when the battle was made.
struct BattleRecord {
    std::int64_t accountId = 0;
    int outcome = 0;  // 1 won, 0 draw, -1 lost
    int earnedXp = 0;
    int earnedCoin = 0;
    double secondsPlayed = 0;
};

// The profile after the result was written.
struct RecordedResult {
    int level = 1;
    std::int64_t xp = 0;
    std::int64_t coin = 0;
    std::int64_t gem = 0;
    int newLevel = -1;  // the level reached, or -1
    std::vector<std::string> newHeros;
};

// A battle row a stopped server left open, settled at the next start: what its player got back.
struct SettledEntry {
    std::string battleId;
    std::int64_t accountId = 0;
    std::int64_t refund = 0;
};

// Such a battle as its player is told of it at their next join, or a result kept for them.
struct CancelledBattle {
    std::string battleId;
    std::string keptFrame;  // a kept result's frame as it was to be sent; empty: cancelled
    FighterProfile player;  // as the player is now
    std::string rivalName, rivalHero;
    int rivalLevel = 0;
    std::int64_t refund = 0;
};

class GameStore {
public:
    virtual ~GameStore() = default;
    virtual std::optional<std::int64_t> accountForToken(std::string_view token) = 0;
    virtual std::optional<FighterProfile> fighter(std::int64_t accountId) = 0;
    virtual EntryCharge chargeEntry(std::int64_t accountId, std::string_view battleId,
                                    const std::vector<int>& bought, const std::vector<int>& free,
                                    bool hardMode) = 0;
    // Every human side of a battle, all or nothing, in the order given; empty when it failed.
    virtual std::optional<std::vector<RecordedResult>> recordBattle(
        std::string_view battleId, const std::vector<BattleRecord>& records) = 0;
    // Settles, once, every battle of this game server that a run before it left open (called
    // at start, before any connection): ended without a result, the entry given back.
    virtual std::vector<SettledEntry> settleLeftOpen() { return {}; }
    // Settles, once, the open battles of another node of the cluster that died.
    virtual std::vector<SettledEntry> settleNodeLeftOpen(std::string_view /*node*/) { return {}; }
    // The player's settled battles and kept results not told yet, marked told as taken.
    virtual std::vector<CancelledBattle> takeCancelled(std::int64_t /*accountId*/) { return {}; }
    // Keeps a result frame for a player who had no connection when their battle ended, so
    // that it survives a restart; takeCancelled hands it back once.
    virtual void keepResult(std::int64_t /*accountId*/, std::string_view /*battleId*/,
                            std::string_view /*frame*/) {}
};

}  // namespace server::online
