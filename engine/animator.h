// Plays an animation set on its object and children: named boolean flags choose states
// through the set's transitions, play() starts a named state, and timeline events call named
// operations on the components of their target object.
//
//     animator->setAnimationSet("boyAnimator");   // read on first use, then shared
//     animator->setBool("isPulling", true);        // transitions pick the "pulling" state
//     animator->play("alert");
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace engine {

struct AnimationSet;
struct AnimationState;

class Animator : public Component {
public:
    Animator() : Component(BuiltIn::Animator) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::Animator;
    using BuiltInClass = Animator;
    // Switches to the named set and plays its default state. An unknown name logs a warning
    // and leaves the animator as it was; false then.
    bool setAnimationSet(const std::string& name);
    void setAnimationSet(std::shared_ptr<const AnimationSet> set);
    const std::shared_ptr<const AnimationSet>& animationSet() const { return set_; }
    bool hasAnimationSet() const { return set_ != nullptr; }

    void setBool(std::string_view flag, bool value);
    // False for a flag never set.
    bool getBool(std::string_view flag) const;

    // Plays the named state from its start; false when the set has no such state.
    bool play(std::string_view state);
    const std::string& currentState() const;
    // Seconds into the current state (before looping).
    float stateTime() const { return stateTime_; }
    // The current state has played to its end (never for looping states).
    bool stateFinished() const;
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }

    // Moves the animation on by `seconds` (update() does this with the frame's duration).
    void advance(float seconds);

    void readProperties(const Properties& p) override;
    void awake() override;
    void update() override;

private:
    void enter(const AnimationState* state);
    void applyPose();
    GameObject* targetOf(const std::string& path);
    // The objects the current state's tracks move, looked up once per state and tree change.
    const std::vector<GameObject*>& trackTargets();
    void fireEvents(float from, float to, bool includeStart);
    void checkTransitions();

    std::string initialSet_;
    std::shared_ptr<const AnimationSet> set_;
    const AnimationState* state_ = nullptr;
    std::string stateName_;
    float stateTime_ = 0;
    float speed_ = 1;
    unsigned generation_ = 0;
    bool begun_ = false;  // the current state has moved on at least once  // changes whenever the
                          // state is entered anew
    std::vector<std::pair<std::string, bool>> flags_;
    std::vector<GameObject*> trackTargets_;
    const AnimationState* trackTargetsState_ = nullptr;
    std::uint64_t trackTargetsVersion_ = 0;
};

}  // namespace engine
