// The Sandbox: a demo screen that shows the game's visual style and exercises every kind of
// widget the screens use (a button that opens a popup over a dim panel, texts, a masked input
// field, a scroll list filled from a template, an animated sprite and a countdown driven by a
// timer task). It is the first screen until the real start-up screen exists, and a place to
// look at the style on its own.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/task.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
class InputField;
class Text;
}  // namespace engine

namespace game {

class SandboxController : public engine::Component {
public:
    static constexpr int kCountdownSeconds = 30;

    void readProperties(const engine::Properties& p) override;
    void start() override;

    // "00:30" for 30 seconds.
    static std::string clockText(int seconds);

private:
    void fillHeroList();
    void openPopup();
    void closePopup();
    engine::Task runCountdown();

    engine::Button* playBtn_ = nullptr;
    engine::Button* okBtn_ = nullptr;
    engine::GameObject* popup_ = nullptr;
    engine::Text* popupMessage_ = nullptr;
    engine::InputField* nameField_ = nullptr;
    engine::Text* countdownText_ = nullptr;
    engine::GameObject* heroList_ = nullptr;
    engine::GameObject* heroRow_ = nullptr;
    engine::Animator* star_ = nullptr;
    engine::AudioSource* clickSound_ = nullptr;
    engine::AudioSource* popUpSound_ = nullptr;
    engine::TaskHandle countdown_;
    int secondsLeft_ = kCountdownSeconds;
};

}  // namespace game
