// Which arena a match is played in: new players see more of the arenas as they level up,
// veterans (level 20 on) always play in the first.
#pragma once

#include <cstdint>

namespace engine {
class Random;
}

namespace game {

// An index into the arena list: uniform in 0..level/4 below level 20, otherwise 0.
int backgroundIndex(std::int32_t playerLevel, engine::Random& random);

}  // namespace game
