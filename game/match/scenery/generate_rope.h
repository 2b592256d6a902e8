// The rope's marker hanging from the rope as a short chain of hinged links. The carrier (the
// object holding this component, with a rigid body, usually a child of "Rope") gets
// `generateCount` copies of the link template, each hinged below the one before; the
// end object (the marker) is hinged to the last link and turns with it.
//
// The rope moves in small steps, and a carrier's children move with it, so on their own the
// links would only be carried along. Each step of the carrier therefore gives every link a
// push the other way (`swing` times the step, in units per second), which is what the links'
// inertia would do: the chain swings on every pull and settles by its damping. A big jump
// or fast tapping swings it no further than a few pulls would.
#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class RigidBody2D;
}

namespace game {

class GenerateRope : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;
    void update() override;

    engine::GameObject* lastRopeLink() const { return lastRopeLink_; }
    const std::vector<engine::GameObject*>& links() const { return links_; }

private:
    void build();
    void pushLinks(float dx);

    int generateCount_ = 5;
    engine::GameObject* ropeLink_ = nullptr;
    engine::GameObject* ropeEnd_ = nullptr;
    engine::GameObject* lastRopeLink_ = nullptr;
    float swing_ = 0;
    std::vector<engine::GameObject*> links_;
    float lastX_ = 0;
    bool warned_ = false;
};

}  // namespace game
