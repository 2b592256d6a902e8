/*
 * Scales strength to a rope step; above 40, strength 160 is needed to reach 0.04 again.
 */
#include "game/match/pull_step.h"

#include "game/state/records/hero.h"

namespace game {

float pullStep(const Hero& hero, std::int32_t heroLevel) {
    const float s = heroStrength(hero, heroLevel);
    return s <= 40.0f ? s / 1000.0f : s / 4000.0f;
}

}  // namespace game
