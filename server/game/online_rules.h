#pragma once
// The rules of online play, kept in one place: battle length, end lines, booster effects, tap
// rate, matchmaking timings and prices. Everything else in the game server reads these names
// so that a balance change is one edit here (and one line in server/RULES.md).

#include <array>
#include <chrono>
#include <string_view>

#include "server/rules/game_rules.h"

namespace server::online::rules {

using namespace std::chrono_literals;

inline constexpr int battleSeconds = 30;
inline constexpr double endLine = 2.2;

// Booster ids as every layer of the game names them.
inline constexpr int extraPower = 0;
inline constexpr int freezePulling = 1;
inline constexpr int reverseTime = 2;
inline constexpr int freezeTime = 3;
inline constexpr int boosterKinds = 4;

// The client shows extra power and the frozen pull button for six seconds (a counter from 5
// to -1), so the server keeps the effect exactly as long; a frozen player's taps that arrive
// late are then never refused while their button already works again.
inline constexpr auto extraPowerLength = 6s;
inline constexpr auto freezePullingLength = 6s;
inline constexpr auto freezeTimeLength = 5s;
inline constexpr int reverseTimeSeconds = 5;

// A battle starts when both sides said they are ready, or this long after the first did: a
// client starts its own match at the latest four seconds after it opened, so a longer grace
// would lose the taps and boosters it sends meanwhile.
inline constexpr auto readyGrace = 1s;
// ... and at the latest this long after it was made, even when nobody said a word.
inline constexpr auto startDeadline = 15s;

// A finger taps at most about twelve times a second; a little headroom absorbs the bunching
// of taps that the network delivers together.
inline constexpr double tapsPerSecond = 15.0;
inline constexpr double tapBurst = 15.0;

// Matchmaking.
inline constexpr auto botRivalAfter = 10s;
inline constexpr auto searchExpiry = 60s;
inline constexpr int cancelsPerMinute = 3;  // the next search after this many is refused
inline constexpr auto cancelWindow = 60s;

// An online battle costs an entry fee, and each booster bought with gold its price; boosters
// earned by a rewarded video are free. The meta game's rules own both numbers.
inline constexpr int entryFee = server::rules::kOnlineEntryFee;
inline constexpr int boosterPrice = server::rules::kBoosterPrice;

// What a finished battle earns before the entry fee and boosters are paid; hard mode, where
// the rivals (and the server's bots) pull twice as hard, pays more.
struct Reward {
    int xp;
    int coin;
};
inline constexpr Reward winReward{20, 60};
inline constexpr Reward drawReward{10, 30};
inline constexpr Reward lossReward{5, 10};
inline constexpr Reward hardWinReward{24, 90};
inline constexpr Reward hardDrawReward{12, 40};
inline constexpr Reward hardLossReward{6, 15};

// Found codes of a refused search.
inline constexpr int refusedMaintenance = 5;
inline constexpr int refusedExpired = 6;
inline constexpr int refusedCooldown = 7;
inline constexpr int refusedOther = 4;

// Heroes a server-side bot may play (never the last, strongest one).
inline constexpr std::array<std::string_view, 6> botHeroes{"boy",   "zombie", "pirate",
                                                           "robot", "witch",  "ninja"};

// What a side of the given outcome earns (winnerTeam 0 is a draw).
Reward rewardFor(int winnerTeam, int myTeam, bool hardMode);

}  // namespace server::online::rules
