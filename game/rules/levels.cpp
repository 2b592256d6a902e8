#include "game/rules/levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::rules {
namespace {

__extension__ using Wide = __int128;

// Experience from the start of level 1 to the start of `level`: 40 x (1 + ... + level - 1).
Wide experienceBefore(std::int64_t level) {
    return static_cast<Wide>(20) * (level - 1) * level;
}

}  // namespace

// In closed form rather than level by level, so that even an amount near the end of the
// 64-bit range (which the sum holds there instead of wrapping) is counted at once.
LevelUp addExperience(std::int32_t level, std::int64_t xp, std::int64_t gained) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(xp, gained, &sum))
        sum = gained > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    const std::int64_t from = std::max<std::int32_t>(1, level);
    const Wide total = experienceBefore(from) + std::max<std::int64_t>(0, sum);
    // The highest level whose start lies within `total`: an estimate, then exact steps.
    auto reached = static_cast<std::int64_t>(
        (1.0 + std::sqrt(1.0 + static_cast<long double>(total) / 5.0)) / 2.0);
    reached = std::max(reached, from);
    while (reached > from && experienceBefore(reached) > total)
        --reached;
    while (experienceBefore(reached + 1) <= total)
        ++reached;
    constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
    if (reached > kTop) reached = kTop;
    const Wide left = total - experienceBefore(reached);
    const Wide cap = std::numeric_limits<std::int64_t>::max();
    return {static_cast<std::int32_t>(reached), static_cast<std::int64_t>(std::min(left, cap))};
}

}  // namespace game::rules
