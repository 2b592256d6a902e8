/*
 * Fills the balance pills from the stored player data, wires the buttons, and polls the pointer
 * and the Back key while the credits are up. Opening and closing the credits both go through
 * showCredits, which keeps the two panels and isCreditShow_ in step, so update can rely on the
 * flag alone. The shop button leaves the scene, while the terms and privacy buttons open a page of
 * the configured web site.
 */
#include "game/screens/settings/setting_controller.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/input.h"
#include "engine/properties.h"
#include "engine/ui_system.h"
#include "game/furniture/back_key.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/sounds.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/scene_controller.h"
#include "platform/device/device.h"

namespace game {

namespace {

// Null in gives null out, so start() can pass on the result of find() unchecked.
engine::AudioSource* soundOf(engine::GameObject* object) {
    return object ? object->getComponent<engine::AudioSource>() : nullptr;
}

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

}  // namespace

void SettingController::readProperties(const engine::Properties& p) {
    p.ref("panel", panel_);
    p.ref("creditPanel", creditPanel_);
    p.ref("creditsBtn", creditsBtn_);
    p.ref("termsBtn", termsBtn_);
    p.ref("privacyBtn", privacyBtn_);
    p.ref("creditsAnimator", creditsAnimator_);
    p.ref("creditsCloseBtn", creditsCloseBtn_);
}

void SettingController::awake() {
    registerOperation("isEnd", [this] { isEnd(); });
}

void SettingController::start() {
    clickSound_ = soundOf(find(furniture::kClickSound));
    sceneController_ = SceneController::Instance();
    // With no stored player the pills are left as they are.
    if (const auto stored = LocalStorage::readPlayerData()) {
        if (auto* pills = findComponent<furniture::BalancePills>("balancePills"))
            pills->set(stored->player);
    }
    // Brings panels and flags into one known state, whatever the scene had active.
    showCredits(false);
    // "backBtn" is the furniture's BackButton: a press or the Back key opens the main menu,
    // once, with the back sound.
    shopBtn_ = findComponent<engine::Button>("shopBtn");
    if (shopBtn_)
        shopBtn_->onClick().replace([this] {
            // leaving_ is not reset here, so a second click neither plays the sound nor loads the
            // scene again.
            if (leaving_) return;
            leaving_ = true;
            play(clickSound_);
            if (sceneController_) sceneController_->loadShopScene();
        });
    if (creditsBtn_) creditsBtn_->onClick().replace([this] { creditsClick(); });
    if (termsBtn_) termsBtn_->onClick().replace([this] { termsClicked(); });
    if (privacyBtn_) privacyBtn_->onClick().replace([this] { privacyClicked(); });
}

void SettingController::update() {
    const engine::Input& in = input();
    if (isCreditShow_) {
        // The first update after opening only uses up the flag and ignores the pointer; a press
        // closes the credits from the update after that.
        if (creditsJustOpened_)
            creditsJustOpened_ = false;
        else if (in.pointerPressed()) {
            // A press anywhere closes the credits; the close button is there to be seen, and
            // sounds like one.
            engine::GameObject* hit = engine().ui().hitTest(in.pointer());
            // The hit may be a child of the close button, so its parents are searched too.
            for (engine::GameObject* o = hit; o && creditsCloseBtn_; o = o->parent())
                if (o == creditsCloseBtn_) play(clickSound_);
            // This clears isCreditShow_, so the Back test below fails in the same update and
            // leaves the key untaken.
            isEnd();
        }
    }
    // With the credits up, Back only closes them (this runs before the back button's step,
    // which then finds the key taken).
    if (isCreditShow_ && furniture::takeBackKey(engine())) isEnd();
}

void SettingController::creditsClick() {
    play(clickSound_);
    // A click while the credits are up still sounds but does not restart the roll.
    if (isCreditShow_) return;
    showCredits(true);
    creditsJustOpened_ = true;
    if (creditsAnimator_) creditsAnimator_->play("roll");
}

void SettingController::isEnd() {
    showCredits(false);
}

void SettingController::showCredits(bool show) {
    setActive(panel_, show);
    setActive(creditPanel_, show);
    isCreditShow_ = show;
    if (!show) creditsJustOpened_ = false;
}

void SettingController::termsClicked() {
    openSitePage("/terms/");
}

void SettingController::privacyClicked() {
    openSitePage("/privacy/");
}

// The page is appended as it stands, so it has to bring its leading slash.
void SettingController::openSitePage(const char* page) {
    play(clickSound_);
    platform::openUrl(Config::current().webSiteUrl + page);
}

void SettingController::play(engine::AudioSource* sound) {
    if (sound) sound->play();
}

}  // namespace game
