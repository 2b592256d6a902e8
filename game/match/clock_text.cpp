#include "game/match/clock_text.h"

#include <cstdio>

namespace game {

std::string clockText(std::int32_t seconds) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "00:%02d", static_cast<int>(seconds));
    return buffer;
}

}  // namespace game
