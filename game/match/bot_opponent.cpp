/*
 * Draws the bot's hero, strength and pauses from the random source it is given. A player strength
 * of 0.2 gives the bot 0.2 to 0.3, or 0.4 to 0.6 in hard mode.
 */
#include "game/match/bot_opponent.h"

#include "engine/random.h"
#include "game/state/records/hero_keys.h"

namespace game {

std::string drawBotHero(engine::Random& random) {
    return std::string(kHeroKeys[static_cast<std::size_t>(random.rangeInclusive(0, 5))]);
}

std::int32_t botLevelFor(std::int32_t playerLevel) {
    return playerLevel + 2;
}

float drawBotStrength(float playerStrength, bool hardMode, engine::Random& random) {
    float strength = random.range(playerStrength, 1.5f * playerStrength);
    if (hardMode) strength *= 2;
    return strength;
}

double drawBotPause(engine::Random& random) {
    return random.range(0.1f, 0.5f);
}

}  // namespace game
