#include "game/rules/levels.h"

#include <algorithm>

namespace game::rules {

LevelUp addExperience(std::int32_t level, std::int64_t xp, std::int64_t gained) {
    LevelUp result{std::max<std::int32_t>(1, level), std::max<std::int64_t>(0, xp + gained)};
    while (result.xp >= levelFullXp(result.level)) {
        result.xp -= levelFullXp(result.level);
        ++result.level;
    }
    return result;
}

}  // namespace game::rules
