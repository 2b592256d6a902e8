// Where each hero stands at its end of the rope. Four heroes need their own spot (and two of
// them their own size) to hold the rope in their hands; the others keep the scene's.
#pragma once

#include <optional>
#include <string_view>

#include "engine/math.h"

namespace game {

struct HeroPlacement {
    engine::Vec2 position;       // the player's side (right); the bot's side mirrors x
    std::optional<float> scale;  // both axes; none keeps the scene's scale
};

std::optional<HeroPlacement> heroPlacement(std::string_view heroKey);

}  // namespace game
