// Turns a hero figure to face left. The figure's object carries a negative x scale, which
// mirrors where the parts sit; the engine still turns each part by its own rotation, so after
// the hero's animation has posed the parts for this frame, their rotations are mirrored too.
// Sits on the mirrored object, below the animator's object, so that it runs after the pose.
#pragma once

#include "engine/component.h"

namespace game {

class MirroredFigure : public engine::Component {
public:
    void update() override;
};

}  // namespace game
