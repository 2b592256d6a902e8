// The match as both ends play it: the clock's length, the end lines, the boosters and how long
// each acts. The bot and training matches simulate it on the device, the game server simulates
// the online one, and the online match screen shows the server's with the same numbers.
#pragma once

#include <cstdint>

namespace game::rules {

inline constexpr std::int32_t kMatchSeconds = 30;

// A rope beyond either line ends the match at once; exactly on it does not. The comparison is
// made in 64-bit float, the rope's x widened.
inline constexpr double kEndLine = 2.2;
constexpr bool beyondEndLine(double ropeX) {
    return ropeX > kEndLine || ropeX < -kEndLine;
}

// Booster ids, everywhere: inside a match, in the hand-over lists, in the web API's booster
// lists and in the room messages.
inline constexpr std::int32_t kExtraPower = 0, kFreezePulling = 1, kReverseTime = 2,
                              kFreezeTime = 3;
inline constexpr std::int32_t kBoosterKinds = 4;
constexpr bool isBoosterId(std::int32_t id) {
    return id >= 0 && id < kBoosterKinds;
}

// Extra power (twice the step) and freeze pulling act this long: the screens count them from
// 5 to -1, once a second.
inline constexpr std::int32_t kBoosterEffectSeconds = 6;
inline constexpr double kExtraPowerFactor = 2.0;
// Reverse time takes this much off the clock at once; freeze time stops it this long, and a
// second freeze while one runs adds as much again.
inline constexpr std::int32_t kReverseTimeSeconds = 5;
inline constexpr std::int32_t kFreezeTimeSeconds = 5;

}  // namespace game::rules
