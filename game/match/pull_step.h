// How far one tap of a hero moves the rope, in scene units.
#pragma once

#include <cstdint>

namespace game {

struct Hero;

// The hero's strength at the player's hero level, scaled to a rope step. Heroes above 40 use
// a steeper divisor so that strong, upgraded heroes stay within a few taps of each other; the
// switch starts just above 40 (40 pulls 0.04, 41 pulls 0.01025).
float pullStep(const Hero& hero, std::int32_t heroLevel);

}  // namespace game
