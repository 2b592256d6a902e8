// Small scenery components of the match scenes.
//   AnimLeft       keeps its animator in the pulled look ("isPulled" on, "isIdle" and
//                  "isUpset" off) every frame.
//   AnimRight      a marker for the right-hand figure; no behaviour.
//   Gameplay       starts at a fixed scene position; its operation "Movement" slides it along
//                  its x axis at `_speed` units a second, kept within x -2.5 .. 2.5.
//   LeftCharacter  shows `dialog` when a trigger tagged "EndLine" reaches its collider.
#pragma once

#include "engine/component.h"
#include "engine/physics/physics.h"

namespace engine {
class Animator;
}

namespace game {

class AnimLeft : public engine::Component {
public:
    void awake() override;
    void update() override;

private:
    engine::Animator* anim_ = nullptr;
};

class AnimRight : public engine::Component {};

class Gameplay : public engine::Component {
public:
    static constexpr engine::Vec3 kStart{-1.31f, -2.148134f, 0.07505603f};
    static constexpr float kLimit = 2.5f;

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void Movement();

private:
    float speed_ = 4;
    AnimLeft* animLeft_ = nullptr;
};

class LeftCharacter : public engine::Component, public engine::TriggerListener {
public:
    void readProperties(const engine::Properties& p) override;
    void onTriggerEnter2D(engine::Collider2D& other) override;

private:
    engine::GameObject* dialog_ = nullptr;
};

}  // namespace game
