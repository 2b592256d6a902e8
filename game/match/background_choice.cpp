/*
 * Draws an arena index by level: level 7 gives 0 or 1.
 */
#include "game/match/background_choice.h"

#include "engine/random.h"

namespace game {

int backgroundIndex(std::int32_t playerLevel, engine::Random& random) {
    if (playerLevel >= 20) return 0;
    return random.rangeInclusive(0, playerLevel / 4);
}

}  // namespace game
