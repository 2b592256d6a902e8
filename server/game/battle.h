#pragma once
// One online tug-of-war battle as the server decides it: the rope, both sides' boosters and
// the 30-second clock with its reverse and freeze effects. It does no I/O and reads no clock of
// its own: the game server feeds it the time with every call and sends what its events say.
// Team 1 pulls towards positive x, team 2 towards negative x.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace server::online {

using GameClock = std::chrono::steady_clock;
using TimePoint = GameClock::time_point;

// One side of a battle.
struct Fighter {
    std::string playerId;        // the side's id inside the battle, sent to its client
    std::int64_t accountId = 0;  // 0 for a server-side bot
    std::string username;
    std::string heroName;
    int level = 1;
    double pullStep = 0.01;
    std::vector<int> boosters;  // ids brought into the battle, each at most once
    int boughtBoosters = 0;     // how many of them were paid with gold
    bool isBot = false;
};

struct BattleEvent {
    enum class Kind { Started, Rope, Booster, Tick, Finished };
    Kind kind;
    int team = 0;      // Booster: who used it
    int booster = -1;  // Booster: its id
};

class Battle {
public:
    enum class Phase { Waiting, Running, Finished };

    // `seconds` is the battle clock's length (the rules' 30; shorter only in tests).
    Battle(std::string id, Fighter team1, Fighter team2, TimePoint created, int seconds = 30);

    // Each returns whether it changed the battle; events describe the change.
    bool ready(int team, TimePoint now);
    bool tap(int team, TimePoint now);
    bool useBooster(int team, int boosterId, TimePoint now);
    // Starts a battle whose sides were too slow, ticks the clock, ends it at the time-out.
    void advance(TimePoint now);
    // The earliest moment at which advance() changes the battle if nothing else happens to it
    // first (its start by the deadlines, the clock's next whole second, which may be its end);
    // TimePoint::max() once finished. Before it, advance() has nothing to do.
    TimePoint nextChange() const;

    std::vector<BattleEvent> takeEvents();
    // The same into a vector the caller keeps, whose room this battle gets back: no
    // allocation per call.
    void takeEvents(std::vector<BattleEvent>& into);

    const std::string& id() const { return id_; }
    Phase phase() const { return phase_; }
    const Fighter& side(int team) const { return sides_[team - 1]; }
    // The rope as the given team's client shows it: its own hero on the right.
    double ropeFor(int team) const;
    int secondsLeft() const;
    // 0 for a draw, else the team on whose side the rope lies; meaningful once finished.
    int winnerTeam() const;
    bool wasReady(int team) const { return state_[team - 1].ready; }
    bool hasUsed(int team, int boosterId) const;
    TimePoint createdAt() const { return created_; }

private:
    struct SideState {
        bool ready = false;
        std::array<bool, 4> used{};
        TimePoint extraPowerUntil{};
        TimePoint pullFrozenUntil{};
        double tapTokens = 0;
        TimePoint tapRefilled{};
    };

    void start(TimePoint now);
    void finish();
    void runClock(TimePoint now);
    bool takeTapToken(SideState& s, TimePoint now);
    int computeSecondsLeft() const;

    std::string id_;
    std::array<Fighter, 2> sides_;
    std::array<SideState, 2> state_{};
    TimePoint created_;
    TimePoint firstReady_{};
    bool anyReady_ = false;
    Phase phase_ = Phase::Waiting;
    double rope_ = 0;
    TimePoint clockSeen_{};
    GameClock::duration clockRun_{};
    TimePoint clockFrozenUntil_{};
    int reversed_ = 0;
    int seconds_;
    int lastSecondsLeft_;
    std::vector<BattleEvent> events_;
};

}  // namespace server::online
