#pragma once
// The rules of online play that only the game server applies: the start, the tap rate,
// matchmaking, rewards and refusal codes. The match itself (its length, the end lines, the
// boosters and how long each acts, the prices) is the game's, kept once in game/rules for both
// ends; the names below only carry those into the game server's units. A balance change is
// one edit there or here (and one line in server/RULES.md).

#include <array>
#include <chrono>
#include <string_view>

#include "game/rules/match_rules.h"
#include "game/rules/prices.h"

namespace server::online::rules {

using namespace std::chrono_literals;

inline constexpr int battleSeconds = game::rules::kMatchSeconds;

// Booster ids as every layer of the game names them.
inline constexpr int extraPower = game::rules::kExtraPower;
inline constexpr int freezePulling = game::rules::kFreezePulling;
inline constexpr int reverseTime = game::rules::kReverseTime;
inline constexpr int freezeTime = game::rules::kFreezeTime;
inline constexpr int boosterKinds = game::rules::kBoosterKinds;

// The client shows extra power and the frozen pull button as long as the effect lasts, so a
// frozen player's taps that arrive late are never refused while their button already works.
inline constexpr std::chrono::seconds extraPowerLength{game::rules::kBoosterEffectSeconds};
inline constexpr std::chrono::seconds freezePullingLength{game::rules::kBoosterEffectSeconds};
inline constexpr std::chrono::seconds freezeTimeLength{game::rules::kFreezeTimeSeconds};
inline constexpr int reverseTimeSeconds = game::rules::kReverseTimeSeconds;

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

// What a side of the given outcome earns (winnerTeam 0 is a draw).
Reward rewardFor(int winnerTeam, int myTeam, bool hardMode);

}  // namespace server::online::rules
