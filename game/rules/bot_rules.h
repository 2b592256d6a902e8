// The bot both ends play: the device's in the bot match, the game server's when a search finds
// nobody. It plays one of the first six heroes (never the last, strongest one), pulls 1 to 1.5
// times its rival's step (twice that in hard mode) after pauses of 0.1 to 0.5 seconds, and
// answers each booster its rival brought once, with its counterpart, at a clock value drawn
// from that booster's window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/rules/match_rules.h"

namespace game::rules {

inline constexpr std::size_t kBotHeroCount = 6;  // the first six of the hero table

inline constexpr double kBotStepFrom = 1.0, kBotStepTo = 1.5;  // times the rival's step
inline constexpr double kBotHardModeFactor = 2.0;
inline constexpr double kBotPauseFrom = 0.1, kBotPauseTo = 0.5;  // seconds

struct BotAnswer {
    std::int32_t booster;           // the bot's booster
    std::int32_t earliest, latest;  // clock values, counting down
};
// By the rival's booster id: freeze pulling answers extra power and the other way round, a
// freeze of the clock answers reverse time and the other way round. Early ids are answered
// late, late ones early.
inline constexpr std::array<BotAnswer, kBoosterKinds> kBotAnswers{{
    {kFreezePulling, 7, 11},
    {kExtraPower, 13, 17},
    {kFreezeTime, 19, 23},
    {kReverseTime, 25, 28},
}};

}  // namespace game::rules
