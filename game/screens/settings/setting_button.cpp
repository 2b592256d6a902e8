#include "game/screens/settings/setting_button.h"

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/properties.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/online/connection/connection.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/web_api/web_api.h"

namespace game {

void SettingButton::readProperties(const engine::Properties& p) {
    p.ref("logOut", logOut_);
    p.ref("accountBtn", accountBtn_);
}

void SettingButton::start() {
    sceneController_ = SceneController::Instance();
    clickSound_ = findComponent<engine::AudioSource>(furniture::kClickSound);
    if (accountBtn_) accountBtn_->onClick().replace([this] { onAccountBtnClick(); });
}

void SettingButton::onAccountBtnClick() {
    play();
    // The popup's buttons play the click sound themselves; Back is its cancel.
    if (logOut_)
        logOut_->ask("Log out?",
                     "You will need your user name and password to play on this device again.",
                     {"Log out", [this] { logout(); }}, {"Cancel", {}},
                     furniture::ConfirmPopup::Tone::Destructive);
}

void SettingButton::cancel() {
    play();
    if (logOut_) logOut_->hide();
}

void SettingButton::logout() {
    if (loggedOut_) return;
    loggedOut_ = true;
    // Sent before the login is deleted here, whose token it carries; nothing waits for it.
    WebApi::endSession();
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
