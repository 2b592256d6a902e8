// The start-up checks (component on the main menu scene's object "FirstLoading"): run when the
// first main menu of a run opens, and again after each failure's OK. A chain of callbacks,
// each step started by the one before, never two requests out at once:
//
//   internet check -> version check -> (play) clear the save files, login test -> profile ->
//   heroes -> shop -> settings -> the menu's loadMainUi
//   (first run) -> the training match
//
// Every failure ends in one popup of its own ("warningPopup" in the layout) whose OK reloads
// the menu, which runs the checks again. While that popup is up the chain runs again by itself
// every few seconds, quietly: the first round that gets through closes it and fills the menu.
// Back on it asks whether to quit (the menu's "errorPopup"). A run that passed the version
// check and left the menu before the end (the connection routed it into a battle or a search)
// completes the rest, from the login test on, at the next menu. A refused step's data files are
// cleared; a refused login (401) clears the stored login too, so that the next round reaches the
// account screen instead of the same popup. Every reply checks that the screen still exists: a late
// reply stores what belongs to the account and touches nothing else.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "game/screens/startup/startup_screens.h"
#include "game/state/local_state/save_records.h"

namespace game {

struct WebApiError;

namespace furniture {
class WarningPopup;
}

class SceneController;
struct ShopResponse;

class FirstLoading : public engine::Component, public StartupChecks {
public:
    void getPlayerData() override;
    // The internet and version checks only; a pass clears PlayerGameData.IsFirstTime, anything
    // else hides the menu's hero figure.
    void checkInternetConnection();

    void readProperties(const engine::Properties& p) override;
    void start() override;
    void onDestroy() override;

private:
    enum class Then { FullStart, VersionOnly };
    void internetCheck(Then then);
    void versionCheck(Then then);
    void onGetVersionCB(int code);
    void onGetVersionOnlyCB(int code);
    void loadProfile();
    void loadHeroes();
    void loadShop();
    void applySettings();
    // A step's reply was not a success: its files go, the popup says the server's message.
    void refused(int status, const std::string& message);
    void failed(const WebApiError& error);

    void showInternetPopup();
    void showErrorPopup(const std::string& error);
    void showSoftErrorPopup(const std::string& message);
    void showPopup(const std::string& title, const std::string& message);
    void warningOkBtnClick();
    void askToQuit();
    engine::Task retryWhileShown();
    void loginTest();
    MainMenuFill* menu() const;

    LocalAuthData localData_;
    SceneController* sceneController_ = nullptr;
    furniture::WarningPopup* warningPopup_ = nullptr;
    // A round of the chain is out (no second one starts beside it).
    bool running_ = false;
    engine::TaskHandle retry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
