#pragma once
// Pairs searching players by hard mode, first come first served, and hands a player who waited
// too long to a server-side bot. It also remembers cancelled searches, so that a player who
// keeps cancelling is asked to wait a minute. No I/O: the game server owns the connections.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/game/battle.h"

namespace server::online {

struct Pairing {
    std::string battleId;
    std::int64_t first = 0;   // waited longest; team 1
    std::int64_t second = 0;  // 0: a server-side bot
    bool hardMode = false;
};

class Matchmaker {
public:
    struct Settings {
        GameClock::duration botRivalAfter;  // zero: never a bot
        GameClock::duration searchExpiry;
        // False on a node of a cluster, where the shared queue pairs: here the tickets only
        // keep their time for the bot rival, the expiry and the cooldown.
        bool pairs = true;
    };

    struct SearchResult {
        int refusal = 0;       // a found code of a refused search, or 0
        std::string battleId;  // the battle the searcher waits for
        std::optional<Pairing> pairing;
    };

    struct Tick {
        std::vector<Pairing> pairings;
        std::vector<std::int64_t> expired;
    };

    explicit Matchmaker(Settings settings);

    // newBattleId is used when nobody is waiting in the same mode.
    SearchResult search(std::int64_t account, bool hardMode, std::string newBattleId,
                        TimePoint now);
    // A player's own cancel; counts towards the cooldown.
    bool cancel(std::int64_t account, TimePoint now);
    // Removes a search without counting it as a cancel (the player left for good).
    void drop(std::int64_t account);
    // Puts a search back in its old place (a pairing that did not come true).
    void requeue(std::int64_t account, bool hardMode, std::string battleId, TimePoint since);
    Tick advance(TimePoint now);

    std::optional<std::string> waitingBattle(std::int64_t account) const;
    std::size_t waitingCount() const { return tickets_.size(); }

private:
    struct Ticket {
        std::string battleId;
        bool hardMode;
        TimePoint since;
    };

    bool coolingDown(std::int64_t account, TimePoint now);
    void unqueue(std::int64_t account, bool hardMode);

    Settings settings_;
    std::unordered_map<std::int64_t, Ticket> tickets_;
    std::deque<std::int64_t> queues_[2];  // by hard mode, oldest first
    std::unordered_map<std::int64_t, std::deque<TimePoint>> cancels_;
    TimePoint lastCancelSweep_{};
};

}  // namespace server::online
