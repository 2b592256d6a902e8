#include "game/match/clock_text.h"

#include <algorithm>
#include <cstdio>

namespace game {

std::string clockText(std::int32_t seconds) {
    // A clock that ran past its end (a reverse-time booster near 0) still reads 00:00.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "00:%02d", static_cast<int>(std::max(seconds, 0)));
    return buffer;
}

}  // namespace game
