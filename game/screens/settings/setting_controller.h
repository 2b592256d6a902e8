// The settings screen's controller (scene "Setting"): the balances, the credits, the links to
// the terms and privacy pages, and the way out (shop, back). The switches and the logout have
// components of their own (ToggleHardModeController, SettingButton); the back button is the
// furniture's.
#pragma once

#include "engine/component.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
}  // namespace engine

namespace game {

class SceneController;

class SettingController : public engine::Component {
public:
    void creditsClick();
    void termsClicked();
    void privacyClicked();
    // The end of the credits (their animation calls it).
    void isEnd();
    bool isCreditShow() const { return isCreditShow_; }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;

private:
    void showCredits(bool show);
    void openSitePage(const char* page);
    void play(engine::AudioSource* sound);

    engine::GameObject* panel_ = nullptr;
    engine::GameObject* creditPanel_ = nullptr;
    engine::GameObject* creditsCloseBtn_ = nullptr;
    engine::Button* creditsBtn_ = nullptr;
    engine::Button* termsBtn_ = nullptr;
    engine::Button* privacyBtn_ = nullptr;
    engine::Button* shopBtn_ = nullptr;
    engine::Animator* creditsAnimator_ = nullptr;
    bool isCreditShow_ = false;
    // The press that opened the credits must not also close them.
    bool creditsJustOpened_ = false;
    bool leaving_ = false;
    engine::AudioSource* clickSound_ = nullptr;
    SceneController* sceneController_ = nullptr;
};

}  // namespace game
