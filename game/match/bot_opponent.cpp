/*
 * Draws the bot's hero, strength and pauses from the random source passed in, and derives its
 * level from the player's.
 */
#include "game/match/bot_opponent.h"

#include "engine/random.h"
#include "game/rules/bot_rules.h"
#include "game/state/records/hero_keys.h"

namespace game {

std::string drawBotHero(engine::Random& random) {
    // The range includes both ends, so the last index is the count less one: six heroes give 0 to
    // 5.
    const auto last = static_cast<std::int32_t>(rules::kBotHeroCount) - 1;
    return std::string(kHeroKeys[static_cast<std::size_t>(random.rangeInclusive(0, last))]);
}

std::int32_t botLevelFor(std::int32_t playerLevel) {
    return playerLevel + 2;
}

float drawBotStrength(float playerStrength, bool hardMode, engine::Random& random) {
    // Both ends scale with the player's strength: 0.02 gives 0.02 to 0.03, and hard mode then
    // doubles the drawn value to 0.04 to 0.06.
    float strength = random.range(static_cast<float>(rules::kBotStepFrom) * playerStrength,
                                  static_cast<float>(rules::kBotStepTo) * playerStrength);
    if (hardMode) strength *= static_cast<float>(rules::kBotHardModeFactor);
    return strength;
}

double drawBotPause(engine::Random& random) {
    return random.range(static_cast<float>(rules::kBotPauseFrom),
                        static_cast<float>(rules::kBotPauseTo));
}

}  // namespace game
