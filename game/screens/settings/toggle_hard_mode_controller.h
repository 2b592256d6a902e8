// One animated switch of the settings screen. Which setting it controls comes from the name of
// its scene object: "toggleSFX" is the sound switch (on: sound plays), "hardModeToggle" the
// hard mode switch; a switch of any other name animates and stores nothing.
//
// A click starts the switch animation: the background blends from one colour to the other,
// the two state icons cross-fade and the handle slides to the other end. Only when it has
// completed does the switch take its new state, apply it and store it, changing its own field
// of the stored settings and nothing else. Every switch keeps its own progress, so two
// switches moving at once do not cut each other short.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {
class CanvasGroup;
class Image;
}  // namespace engine

namespace game {

class ToggleHardModeController : public engine::Component {
public:
    // The switch's click: starts the animation.
    void Switching();
    // One animation step from the state `isOn` towards the other.
    void Toggle(bool isOn);
    // Applies and stores the switch's (new) state.
    void DoYourStaff();

    bool isOn() const { return isOn_; }
    bool switching() const { return switching_; }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;

private:
    enum class Kind { Sound, HardMode, Other };

    void showAtRest();
    void setHandleX(float x);

    Kind kind_ = Kind::Other;
    bool isOn_ = false;
    engine::Color onColorBg_{0.24f, 0.72f, 0.26f, 1};
    engine::Color offColorBg_{0.55f, 0.52f, 0.58f, 1};
    engine::Image* toggleBgImage_ = nullptr;
    engine::GameObject* handle_ = nullptr;
    float handleSize_ = 0;
    float handleOffset_ = 8;
    float onPosX_ = 0, offPosX_ = 0;
    engine::GameObject* onIcon_ = nullptr;
    engine::GameObject* offIcon_ = nullptr;
    engine::CanvasGroup* onIconGroup_ = nullptr;
    engine::CanvasGroup* offIconGroup_ = nullptr;
    // The row's picture beside the switch, when it tells the state too (a muted speaker).
    engine::Image* rowIcon_ = nullptr;
    std::string rowIconOn_, rowIconOff_;
    // Progress per second; the whole switch takes 1 / speed seconds.
    float speed_ = 4;
    bool switching_ = false;
    float t_ = 0;
};

}  // namespace game
