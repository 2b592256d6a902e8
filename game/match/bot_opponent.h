// How the bot is made up for a match: its hero, the level it shows and its pull step.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Random;
}

namespace game {

// One of the first six hero keys ("boy" to "ninja"): the bot never plays "rostam".
std::string drawBotHero(engine::Random& random);

// The level shown for the bot: always two above the player.
std::int32_t botLevelFor(std::int32_t playerLevel);

// Uniform in [playerStrength, 1.5 x playerStrength], doubled in hard mode.
float drawBotStrength(float playerStrength, bool hardMode, engine::Random& random);

// A pause between two bot pulls, uniform in 0.1 .. 0.5 seconds.
double drawBotPause(engine::Random& random);

}  // namespace game
