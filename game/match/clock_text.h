// The match clock's text and colour.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math.h"

namespace game {

// "00:29" ... "00:10", then at least two digits: "00:09" ... "00:00"; below 0 still "00:00".
std::string clockText(std::int32_t seconds);

// The last ten seconds turn the clock red (and it stays red for the rest of the match).
inline constexpr engine::Color kClockWarningColor{215.0f / 255, 40.0f / 255, 40.0f / 255, 1};
inline bool clockIsWarning(std::int32_t seconds) {
    return seconds <= 9;
}

}  // namespace game
