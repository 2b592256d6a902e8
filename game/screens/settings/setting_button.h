// The settings screen's account section: the account button asks whether to log out (the
// furniture's confirmation popup, whose buttons log out or cancel). Logging out ends the token on
// the server, deletes every save file at once (whether or not the server answers), stops the
// main-room connection (nothing reconnects until the next login) and opens the account screen.
#pragma once

#include "engine/component.h"

namespace engine {
class AudioSource;
class Button;
}  // namespace engine

namespace game {

namespace furniture {
class ConfirmPopup;
}
class SceneController;

class SettingButton : public engine::Component {
public:
    void onAccountBtnClick();
    void logout();
    void cancel();

    void readProperties(const engine::Properties& p) override;
    void start() override;

private:
    void play();

    furniture::ConfirmPopup* logOut_ = nullptr;
    engine::Button* accountBtn_ = nullptr;
    engine::AudioSource* clickSound_ = nullptr;
    SceneController* sceneController_ = nullptr;
    bool loggedOut_ = false;
};

}  // namespace game
