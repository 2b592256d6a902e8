// The main menu (scene "MainMenu"): the hub. Shows the stored profile (balances, name, level,
// experience bar) and the selected hero's figure, leads to every other screen, shows what a
// finished match left behind (level-up, new heroes), speaks the menu's tutorial hints, offers
// the promo panel once per login and asks before quitting. Its play path picks a mode, opens
// the booster panel (boosters bought with gold or earned by a video) and starts a bot match
// through the web API or an online search on the matchmaking screen.
//
// The connection may replace the menu at any moment: every reply, video report and timer task
// checks that the screen still exists before it touches anything.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "game/online/connection/online_screens.h"
#include "game/screens/main_menu/menu_rules.h"
#include "game/screens/startup/startup_screens.h"
#include "game/state/local_state/save_records.h"
#include "platform/ads/rewarded_video.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

namespace furniture {
class BalancePills;
class ConfirmPopup;
class DimPanel;
class SpeechBubble;
class WarningPopup;
}  // namespace furniture

class BoosterInfo;
class SceneController;
struct GameStartedResponse;

class MainMenuController : public engine::Component,
                           public MainMenuScreen,
                           public MainMenuFill,
                           public platform::RewardedVideoListener {
public:
    // --- asked by start-up and the connection
    void loadMainUi(const LocalPlayerData& localPlayerData) override;
    void hideCharacter() override;
    void showCharacterAgain() override;
    void setPlayerBtn(bool interactable) override;
    void profileChanged() override;
    bool showNotice(const std::string& title, const std::string& message) override;

    // --- the play path
    void playGame();
    void nextMode();
    void prevMode();
    void addBooster(BoosterInfo& button);
    void addBoosterWithAds(BoosterInfo& button);
    void cancelBooster();
    void boosterPlayBtnClick();
    void matchMaking();
    void matchMakingWithBot();

    // --- the rewarded-video service
    void onVideoFinish(const std::string& placement, platform::VideoResult result) override;
    void onVideoReady(const std::string& placement) override;
    void onVideoStart(const std::string& placement) override;
    void onVideoError(const std::string& message) override;

    // --- what tests and the layout look at
    int currentMode() const { return currentMode_; }
    const menu::BoosterSelection& selection() const { return selection_; }
    bool boosterPanelOpen() const;
    bool filled() const { return filled_; }
    float xpBarWidth() const { return xpBarWidth_; }
    int speechState() const { return speechState_; }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    template <class T>
    T* widget(const char* name) const {
        engine::GameObject* o = find(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    void wireButton(const char* name, std::function<void()> action, bool clickSound);
    void fillProfile(const Player& player);
    engine::Task easeXpBar(float width);
    void showHeroFigure(const Player& player);
    engine::Task loadHeroFigure(std::string heroKey);
    void placeFigure(const std::string& heroKey);
    void openScreen(void (SceneController::*load)());
    void showShopDot();

    // Popups after a fill come one after the other: level-up, new heroes, promo, hint.
    void queuePopups();
    void showNextPopup();
    void showLevelUp();
    void onLevelUpPopUpBtnClick();
    void showNewHero(std::size_t index);
    void onNewHeroPopUpClick(int next);
    void closeRewards();
    void showPromo();
    void onPoromoAdBuyBtnClicked();
    void onPoromoAdCancelBtnClicked();
    void showHint(const std::string& text, bool overlay);

    void openBoosterPanel();
    void closeBoosterPanel();
    void relabelBoosters();
    // The panel's own gold count: what is left after the boosters bought so far.
    void showGoldLeft();
    void showBoosterVideo(int boosterId);
    void showWarning(const std::string& title, const std::string& message);
    // The stored profile fetched again and the pills counted to it (after a refusal or a
    // request whose outcome is not known).
    void followServerBalances();
    void refuseStart(const std::string& title, const std::string& message);
    void onGameStarted(const GameStartedResponse& reply);
    void startMatchAfterASecond();
    engine::Task startAfter(double seconds, int mode);

    void askToQuit();
    void onErrorYesBtnClick();
    void onErrorCancelBtnClick();
    void warningOkBtnClick();
    void unregisterVideo();
    void showCharacter(bool shown);
    // The tutorial as stored; a missing record counts as finished.
    LocalTutorialStateData tutorial() const;

    // Design values.
    std::vector<std::string> herosAvatars_;
    std::string playClip_ = "click";
    float xpBarUnit_ = 4.0f;  // reference pixels per unit of the experience bar

    const std::vector<std::string> modeList_{"Online", "Training"};
    int currentMode_ = 0;
    menu::BoosterSelection selection_;
    Player player_;
    std::optional<LocalAuthData> localAuthData_;
    int speechState_ = 0;
    float xpBarWidth_ = 0;
    bool filled_ = false;
    bool videoRegistered_ = false;
    bool starting_ = false;

    SceneController* sceneController_ = nullptr;
    engine::GameObject* mainCharacter_ = nullptr;
    engine::Vec3 figureHome_;
    engine::Vec2 figureScale_{1, 1};
    engine::GameObject* booster_ = nullptr;
    engine::Animator* boosterAnim_ = nullptr;
    engine::Button* playBtn_ = nullptr;
    engine::Button* boosterPlayBtn_ = nullptr;
    engine::Button* nextModeBtn_ = nullptr;
    engine::Button* prevModeBtn_ = nullptr;
    furniture::DimPanel* panelImg_ = nullptr;
    furniture::SpeechBubble* generalSpeech_ = nullptr;
    furniture::WarningPopup* warningPopup_ = nullptr;
    furniture::ConfirmPopup* errorPopup_ = nullptr;
    furniture::BalancePills* pills_ = nullptr;
    std::deque<std::function<void()>> popupQueue_;
    engine::TaskHandle figureTask_;
    engine::TaskHandle xpTask_;
    engine::TaskHandle startTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
