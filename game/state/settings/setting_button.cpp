/*
 * Shows a logout prompt and carries the logout out. readProperties supplies the panel and buttons
 * that start then wires up, so it has to run first; a reference left null just leaves its control
 * out. The account button opens the panel, cancel hides it, and logout clears the stored data
 * before asking for the auth scene.
 */
#include "game/state/settings/setting_button.h"

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/properties.h"
#include "game/online/connection/connection.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/scene_controller.h"

namespace game {

void SettingButton::readProperties(const engine::Properties& p) {
    p.ref("logOut", logOut_);
    p.ref("accountBtn", accountBtn_);
    p.ref("logoutBtn", logoutBtn_);
    p.ref("cancelBtn", cancelBtn_);
}

void SettingButton::start() {
    sceneController_ = SceneController::Instance();
    clickSound_ = findComponent<engine::AudioSource>("buttonClickSound");
    if (logOut_) logOut_->setActive(false);
    if (accountBtn_) accountBtn_->onClick().replace([this] { onAccountBtnClick(); });
    if (logoutBtn_) logoutBtn_->onClick().replace([this] { logout(); });
    if (cancelBtn_) cancelBtn_->onClick().replace([this] { cancel(); });
}

void SettingButton::onAccountBtnClick() {
    play();
    if (logOut_) logOut_->setActive(true);
}

void SettingButton::cancel() {
    play();
    if (logOut_) logOut_->setActive(false);
}

void SettingButton::logout() {
    // Only the first press counts: the flag is not reset here, so a second click before the scene
    // changes cannot repeat the clearing and the scene load.
    if (loggedOut_) return;
    loggedOut_ = true;
    play();
    LocalStorage::clearAuthData();
    LocalStorage::clearData();
    LocalStorage::clearSetting();
    // Without this the reconnect check would open a new connection every second, with no
    // login to join by.
    if (Connection* connection = Connection::Instance()) connection->stopConnection();
    if (sceneController_) sceneController_->loadAuthScene();
}

void SettingButton::play() {
    if (clickSound_) clickSound_->play();
}

}  // namespace game
