/*
 * Holds an animator in one pose, slides an object sideways between two limits and opens a dialog
 * on a trigger. Animators and dialogs may be absent, and their components then do nothing.
 */
#include "game/match/scenery/scenery.h"

#include "engine/animator.h"
#include "engine/properties.h"

namespace game {

void AnimLeft::awake() {
    anim_ = gameObject().getComponent<engine::Animator>();
}

void AnimLeft::update() {
    if (!anim_) return;
    anim_->setBool("isIdle", false);
    anim_->setBool("isPulled", true);
    anim_->setBool("isUpset", false);
}

void Gameplay::readProperties(const engine::Properties& p) {
    p.read("_speed", speed_);
}

void Gameplay::awake() {
    animLeft_ = gameObject().getComponent<AnimLeft>();
    registerOperation("Movement", [this] { Movement(); });
}

void Gameplay::start() {
    gameObject().setWorldPosition(kStart);
}

void Gameplay::Movement() {
    engine::GameObject& o = gameObject();
    // Scaling by the frame time keeps the pace independent of the frame rate: at speed 4 and a
    // 0.02 s frame, x 2.45 would become 2.53 and is set to 2.5.
    const float x = o.x() + speed_ * static_cast<float>(deltaTime());
    if (x > kLimit)
        o.setPosition({kLimit, o.y(), 0});
    else if (x < -kLimit)
        o.setPosition({-kLimit, o.y(), 0});
    else
        o.setPosition({x, o.y(), o.position().z});
}

void LeftCharacter::readProperties(const engine::Properties& p) {
    p.ref("dialog", dialog_);
}

void LeftCharacter::onTriggerEnter2D(engine::Collider2D& other) {
    if (other.isTrigger() && other.tag() == "EndLine" && dialog_) dialog_->setActive(true);
}

}  // namespace game
