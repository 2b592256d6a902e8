#include "game/match/scenery/generate_rope.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/properties.h"

namespace game {
namespace {
constexpr float kMaxPush = 0.12f;
// Fast tapping adds push to push; the sideways speed stays below this (units a second), which
// keeps the marker's swing within about a quarter of a unit.
constexpr float kMaxSwing = 0.8f;
}  // namespace

void GenerateRope::readProperties(const engine::Properties& p) {
    p.read("generateCount", generateCount_);
    p.ref("ropeLink", ropeLink_);
    p.ref("ropeEnd", ropeEnd_);
    p.read("swing", swing_);
}

void GenerateRope::start() {
    build();
    lastX_ = gameObject().worldPosition().x;
}

void GenerateRope::build() {
    auto* hangFrom = gameObject().getComponent<engine::RigidBody2D>();
    if (!ropeLink_ || !hangFrom) {
        engine::logWarning("GenerateRope on \"" + gameObject().name() +
                           "\" needs a link template and a rigid body of its own");
        return;
    }
    // Links hang straight down, each hinge at the bottom of the link above: a link's hinge
    // anchor (at its top) sits one link's length below the previous anchor.
    const engine::Vec3 first = ropeLink_->position();
    float length = 0;
    if (auto* hinge = ropeLink_->getComponent<engine::HingeJoint2D>())
        length = 2 * hinge->anchor().y * ropeLink_->scale().y;
    for (int i = 0; i < generateCount_; ++i) {
        engine::GameObject* link = engine().instantiate(*ropeLink_, &gameObject());
        if (!link) break;
        link->setPosition({first.x, first.y - length * static_cast<float>(i), first.z});
        auto* hinge = link->getComponent<engine::HingeJoint2D>();
        auto* body = link->getComponent<engine::RigidBody2D>();
        if (hinge) hinge->connect(hangFrom);
        links_.push_back(link);
        lastRopeLink_ = link;
        if (body) hangFrom = body;
    }
    if (!lastRopeLink_ || !ropeEnd_) return;
    if (auto* endHinge = ropeEnd_->getComponent<engine::HingeJoint2D>()) {
        endHinge->setAutoConfigureConnectedAnchor(false);
        endHinge->connect(lastRopeLink_->getComponent<engine::RigidBody2D>());
    }
}

void GenerateRope::update() {
    if (!lastRopeLink_) {
        if (!warned_) {
            engine::logWarning("GenerateRope on \"" + gameObject().name() +
                               "\" has no links: the rope end is left as it is");
            warned_ = true;
        }
        return;
    }
    const float x = gameObject().worldPosition().x;
    if (x != lastX_) pushLinks(x - lastX_);
    lastX_ = x;
    if (ropeEnd_ && !lastRopeLink_->destroyed())
        ropeEnd_->setWorldRotation(lastRopeLink_->worldRotation());
}

void GenerateRope::pushLinks(float dx) {
    if (swing_ == 0) return;
    // A jump of more than a few pulls is the rope being put somewhere, not pulled: it swings
    // the chain no harder than a few pulls would.
    dx = std::clamp(dx, -kMaxPush, kMaxPush);
    auto push = [&](engine::GameObject* o) {
        if (!o || o->destroyed()) return;
        if (auto* body = o->getComponent<engine::RigidBody2D>()) {
            engine::Vec2 v = body->velocity();
            body->setVelocity({std::clamp(v.x - dx * swing_, -kMaxSwing, kMaxSwing), v.y});
        }
    };
    for (engine::GameObject* link : links_)
        push(link);
    push(ropeEnd_);
}

}  // namespace game
