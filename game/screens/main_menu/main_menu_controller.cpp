/*
 * Fills the main menu from the stored profile and runs its popups, hero figure and exits. At start
 * the widgets are found and the booster buttons wired, then the menu is either filled at once or
 * left to the start-up checks. A fill keeps the profile in player_, wires the other buttons and
 * builds popupQueue_, whose next entry runs when a reward or promo popup closes. The stage
 * position must be kept in awake, before a hero is placed. The filled_ flag gates notices and
 * profile refreshes, which need the widgets and player_ ready.
 */
#include "game/screens/main_menu/main_menu_controller.h"

#include <algorithm>
#include <any>

#include "engine/animation_set.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/furniture/speech_bubble.h"
#include "game/online/connection/connection.h"
#include "game/rules/prices.h"
#include "game/screens/main_menu/booster_info.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/paying_request.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"
#include "platform/room/client/room_client.h"

namespace game {

namespace {

const char* kHerosHint =
    "Great, Now it's time to see your heros & upgrage them\n For doing this tap on the «HEROS» "
    "button at the bottom of the screen";
const char* kPlayHint =
    "Fantastic, let's play the game\nTap on the «PLAY» button at the bottom right corner";
}  // namespace

void MainMenuController::readProperties(const engine::Properties& p) {
    p.read("herosAvatars", herosAvatars_);
    p.read("playClip", playClip_);
    p.read("xpBarUnit", xpBarUnit_);
}

void MainMenuController::awake() {
    // The figure's place on the stage, kept before any hero moves it.
    mainCharacter_ = find("mainCharacter");
    if (mainCharacter_) {
        figureHome_ = mainCharacter_->position();
        figureScale_ = mainCharacter_->scale();
    }
}

void MainMenuController::start() {
    sceneController_ = SceneController::Instance();
    // The source belongs to the scene controller, so it may already be playing when the menu
    // opens; play is asked for only when it is silent.
    if (sceneController_)
        if (auto* music = sceneController_->getAudioSource(); music && !music->isPlaying())
            music->play();

    booster_ = find("boosterPanel");
    boosterAnim_ = booster_ ? booster_->getComponent<engine::Animator>() : nullptr;
    playBtn_ = widget<engine::Button>("playBtn");
    boosterPlayBtn_ = widget<engine::Button>("boosterPlayBtn");
    nextModeBtn_ = widget<engine::Button>("nextModeBtn");
    prevModeBtn_ = widget<engine::Button>("prevModeBtn");
    panelImg_ = widget<furniture::DimPanel>("panelImg");
    generalSpeech_ = widget<furniture::SpeechBubble>("generalSpeech");
    warningPopup_ = widget<furniture::WarningPopup>("warningPopup");
    errorPopup_ = widget<furniture::ConfirmPopup>("errorPopup");
    pills_ = widget<furniture::BalancePills>("balancePills");
    // A room that stayed joined through the screens before leaves PLAY live from the start.
    const auto room = Connection::getMainRoom();
    setPlayerBtn(room && room->isJoined());
    if (boosterAnim_) {
        boosterAnim_->setBool("isAppear", false);
        boosterAnim_->setBool("isDisapear", false);
    }
    if (booster_) booster_->setActive(false);
    if (auto* text = widget<engine::Text>("modeText")) text->setText(modeList_[0]);
    // The mode starts at 0, "Online", and there is nothing before it to go back to.
    if (prevModeBtn_) prevModeBtn_->setInteractable(false);
    if (auto* loading = find("mainCharacterLoadingText")) loading->setActive(false);

    // The booster buttons call the panel's two operations with themselves.
    for (BoosterInfo* info : findAll<BoosterInfo>()) {
        auto* button = info->getComponent<engine::Button>();
        if (!button) continue;
        // The id picks the operation: 20 takes the video path, 2 the gold path. A BoosterInfo
        // without a Button was skipped above.
        if (info->isVideoButton())
            button->onClick().replace([this, info] { addBoosterWithAds(*info); });
        else
            button->onClick().replace([this, info] { addBooster(*info); });
    }
    relabelBoosters();
    wireButton(
        "boosterCloseBtn", [this] { cancelBooster(); }, false);

    const auto stored = LocalStorage::readPlayerData();
    // A direct fill needs a stored profile, a player past the first time and no unfinished
    // start-up. If one of these fails, filled_ stays false until loadMainUi is called from
    // outside, and notices and profile changes are turned away until then.
    if (stored && !PlayerGameData::IsFirstTime() && !PlayerGameData::IsStartupUnfinished()) {
        loadMainUi(LocalPlayerData{});
        return;
    }
    // Start-up runs first; meanwhile the menu shows what is stored, never zeros.
    if (stored) {
        // The stored amounts are set first, so that the count started by fillProfile begins from
        // them.
        if (pills_) pills_->set(stored->player);
        fillProfile(stored->player);
    }
    // The cast accepts any component derived from StartupChecks, whatever its concrete class. The
    // first match is started and ends the search.
    if (engine::GameObject* o = find("FirstLoading"))
        for (std::size_t i = 0; i < o->componentCount(); ++i)
            if (auto* checks = dynamic_cast<StartupChecks*>(o->component(i))) {
                checks->getPlayerData();
                return;
            }
}

void MainMenuController::onDestroy() {
    // Gives up this object's share of alive_, so a weak reference to it expires once no other
    // share is left. The video service must also forget the listener, or it would keep a pointer
    // to a destroyed object.
    alive_.reset();
    unregisterVideo();
}

void MainMenuController::update() {
    if (!furniture::takeBackKey(engine())) return;
    // A start under way is past taking back: closing the panel now would empty the lists of
    // the match that is about to begin.
    if (starting_) return;
    if (boosterPanelOpen())
        cancelBooster();
    else
        askToQuit();
}

// ---------------------------------------------------------------- filling the menu

void MainMenuController::loadMainUi(const LocalPlayerData& /*localPlayerData*/) {
    // The argument is not used: the profile is read back from storage, and a missing record
    // becomes a default Player. The controller is looked up again in case it was not there when
    // start ran.
    if (!sceneController_) sceneController_ = SceneController::Instance();
    // Without auth data the return below comes before any wiring, so this call gives the buttons
    // no handlers and leaves filled_ as it was.
    localAuthData_ =
        sceneController_ ? sceneController_->checkAuth() : LocalStorage::readAuthData();
    if (!localAuthData_) return;  // the account screen is on its way
    const auto stored = LocalStorage::readPlayerData();
    player_ = stored ? stored->player : Player{};
    // The reset has to come before showGoldLeft, because the panel's count is the gold left by the
    // current selection.
    selection_.reset(player_.coin);
    showGoldLeft();

    fillProfile(player_);
    showHeroFigure(player_);

    wireButton(
        "herosBtn", [this] { openScreen(&SceneController::loadHeroListScene); }, true);
    wireButton(
        "friendsBtn", [this] { openScreen(&SceneController::loadFriendsScene); }, true);
    wireButton(
        "rankingBtn", [this] { openScreen(&SceneController::loadRankingScene); }, true);
    wireButton(
        "profileBtn", [this] { openScreen(&SceneController::loadProfileScene); }, true);
    wireButton(
        "shopBtn", [this] { openScreen(&SceneController::loadShopScene); }, true);
    wireButton(
        "settingBtn", [this] { openScreen(&SceneController::loadSettingScene); }, true);
    wireButton(
        "boosterPlayBtn", [this] { boosterPlayBtnClick(); }, false);
    wireButton(
        "playBtn", [this] { playGame(); }, false);
    wireButton(
        "prevModeBtn", [this] { prevMode(); }, false);
    wireButton(
        "nextModeBtn", [this] { nextMode(); }, false);
    showShopDot();

    // A fill can happen more than once; the flag keeps this object from being added as a listener
    // twice.
    if (!videoRegistered_)
        if (auto* video = platform::RewardedVideo::instance()) {
            video->addListener(this);
            videoRegistered_ = true;
        }
    // Set only now, when player_ and the buttons are ready, because showNotice and profileChanged
    // rely on both.
    filled_ = true;
    queuePopups();
    showNextPopup();
}

void MainMenuController::wireButton(const char* name, std::function<void()> action,
                                    bool clickSound) {
    auto* button = widget<engine::Button>(name);
    if (!button) return;
    // Replacing the old handler lets loadMainUi run again without a button acting twice per click.
    // The action is moved into the handler and lives as long as the button keeps it.
    button->onClick().replace([this, action = std::move(action), clickSound] {
        if (clickSound) furniture::playSound(engine(), furniture::kClickSound);
        action();
    });
}

void MainMenuController::fillProfile(const Player& player) {
    if (pills_) pills_->countTo(player);
    if (auto* t = widget<engine::Text>("username")) t->setText(player.username);
    if (auto* t = widget<engine::Text>("levelNumber")) t->setText(std::to_string(player.level));
    if (auto* t = widget<engine::Text>("xpNumberText"))
        t->setText(menu::xpText(player.level, player.xp));
    // xpBarWidth_ holds the final width at once, in bar units, while the task moves the visible
    // bar towards it. The old task is stopped first, as two of them would both set the size in the
    // same frame.
    xpBarWidth_ = menu::xpBarWidth(player.level, player.xp);
    xpTask_.stop();
    xpTask_ = startTask(easeXpBar(xpBarWidth_));
    if (auto* badge = widget<engine::Animator>("levelBadge")) badge->play("pop");
}

// Widens the bar from zero to `width` over 0.8 seconds with a cubic ease-out, fast at first and
// slow at the end. At 0.4 seconds t is 0.5 and eased is 1 - 0.125 = 0.875, so a width of 40 with 4
// pixels per unit gives 140 pixels. Capping t at 1 makes the last write the full width even after
// a long frame.
engine::Task MainMenuController::easeXpBar(float width) {
    engine::GameObject* bar = find("xpFillBar");
    if (!bar || !bar->rect()) co_return;
    const float height = bar->rect()->sizeDelta().y;
    constexpr double kSeconds = 0.8;
    double elapsed = 0;
    for (;;) {
        const double t = std::min(1.0, elapsed / kSeconds);
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t);
        bar->rect()->setSizeDelta({static_cast<float>(width * eased) * xpBarUnit_, height});
        if (t >= 1) co_return;
        co_await engine::nextFrame();
        elapsed += deltaTime();
    }
}

// A newly selected hero has its animation set fetched by a task. Otherwise the set kept by the
// scene controller is put back on the figure, with no new lookup.
void MainMenuController::showHeroFigure(const Player& player) {
    auto* loading = find("mainCharacterLoadingText");
    if (PlayerSelectedHero::IsSelected()) {
        if (!heroIndex(player.heroName)) {
            if (loading) loading->setActive(false);
            return;  // an unknown hero: the figure keeps what it has
        }
        // A task still running for an earlier hero is stopped, so it cannot finish later and put
        // its figure over the newer one.
        figureTask_.stop();
        figureTask_ = startTask(loadHeroFigure(player.heroName));
        return;
    }
    if (loading) loading->setActive(false);
    if (!mainCharacter_) return;
    if (auto* animator = mainCharacter_->getComponent<engine::Animator>();
        animator && sceneController_ && sceneController_->getCurrentAnimator())
        animator->setAnimationSet(sceneController_->getCurrentAnimator());
    placeFigure(player.heroName);
}

// The key is taken by value because the coroutine outlives the call that starts it, and a
// reference could dangle after the first wait.
engine::Task MainMenuController::loadHeroFigure(std::string heroKey) {
    auto* loading = find("mainCharacterLoadingText");
    if (loading) loading->setActive(true);
    // Gives the loading text a frame to appear before the lookup, which runs without suspending.
    co_await engine::nextFrame();
    auto set = engine().animations().get(heroKey + "Animator");
    if (loading) loading->setActive(false);
    // A missing set ends the task with the selected flag still up, so the figure stays as it is
    // and the next fill tries again.
    if (!set) co_return;
    if (sceneController_) sceneController_->setCurrentAnimator(set);
    placeFigure(heroKey);
    if (mainCharacter_)
        if (auto* animator = mainCharacter_->getComponent<engine::Animator>())
            animator->setAnimationSet(set);
    // Cleared only after the set has been handed to the scene controller, since later fills then
    // reuse that one.
    PlayerSelectedHero::IsSelected() = false;
}

void MainMenuController::placeFigure(const std::string& heroKey) {
    // Every hero of the art shares one rig and stands on the stage the same way, so each one,
    // loaded or reused, goes back to the stage's mark; the key is there for art that would
    // need a hero placed differently.
    (void)heroKey;
    if (!mainCharacter_) return;
    mainCharacter_->setPosition(figureHome_);
    mainCharacter_->setScale(figureScale_);
}

// Takes a pointer to one of the scene controller's load methods, so one helper serves all the
// exits. The video listener is removed before the load begins, so no report reaches a menu that is
// being left.
void MainMenuController::openScreen(void (SceneController::*load)()) {
    if (!sceneController_) return;
    unregisterVideo();
    (sceneController_->*load)();
}

void MainMenuController::showShopDot() {
    auto* dot = find("shopNotifIcon");
    if (!dot) return;
    const auto shop = LocalStorage::readShopData();
    // Only the first gold offer decides the dot; the test for an empty list must come before the
    // index.
    dot->setActive(shop && !shop->golds.empty() && shop->golds[0].isAvailable);
}

LocalTutorialStateData MainMenuController::tutorial() const {
    if (auto stored = LocalStorage::readTutorialStateData()) return *stored;
    return LocalTutorialStateData{true, true, true, true};
}

void MainMenuController::showCharacter(bool shown) {
    if (mainCharacter_) mainCharacter_->setActive(shown);
}

void MainMenuController::hideCharacter() {
    showCharacter(false);
    if (panelImg_) panelImg_->show();
}

void MainMenuController::showCharacterAgain() {
    if (panelImg_) panelImg_->hide();
    showCharacter(true);
}

// Shows the notice only on a filled menu with nothing else open and no start under way; false
// tells the caller that it was not shown. Popups are tested with their parents, so one under a
// hidden parent does not block.
bool MainMenuController::showNotice(const std::string& title, const std::string& message) {
    if (!filled_ || starting_ || boosterPanelOpen()) return false;
    for (const char* popup : {"popUpLevelUp", "popUpNewHeros", "promoAdObject"})
        if (engine::GameObject* o = find(popup); o && o->activeInHierarchy()) return false;
    if ((warningPopup_ && warningPopup_->isShown()) || (errorPopup_ && errorPopup_->isShown()))
        return false;
    showWarning(title, message);
    return true;
}

void MainMenuController::profileChanged() {
    if (!filled_) return;
    const auto stored = LocalStorage::readPlayerData();
    if (!stored) return;
    player_ = stored->player;
    // With the panel open the selection is left alone, because a reset would lose the boosters
    // already chosen in it.
    if (!boosterPanelOpen()) selection_.reset(player_.coin);
    fillProfile(player_);
}

void MainMenuController::setPlayerBtn(bool interactable) {
    if (playBtn_) playBtn_->setInteractable(interactable);
    if (auto* connecting = find("connectingText")) connecting->setActive(!interactable);
}

// ---------------------------------------------------------------- popups after a fill

void MainMenuController::queuePopups() {
    // Leftovers of an earlier fill are dropped, or they would be shown a second time.
    popupQueue_.clear();
    if (PlayerRewarsPopup::IsShown()) popupQueue_.push_back([this] { showLevelUp(); });
    // The tutorial adds at most one entry after the level-up: the heroes hint if the menu step is
    // open, the play hint if only the play step is, and the promo when both are done and it has
    // not been shown. A level-up with the menu step open thus queues two entries.
    const auto t = tutorial();
    if (!t.isMainMenu) {
        popupQueue_.push_back([this] {
            showHint(kHerosHint, true);
            speechState_ = 1;
        });
    } else if (t.isPlay) {
        if (localAuthData_ && !localAuthData_->isPromoPackShow)
            popupQueue_.push_back([this] { showPromo(); });
    } else {
        popupQueue_.push_back([this] {
            // The hint asks for PLAY, which start leaves live only with a joined room, so the
            // connection is asked for here.
            if (auto* connection = Connection::Instance()) connection->connectToServer();
            if (auto* heros = widget<engine::Button>("herosBtn")) heros->setInteractable(false);
            if (auto* overlay = find("tutorialPlayPanelImg")) overlay->setActive(true);
            showHint(kPlayHint, false);
        });
    }
}

void MainMenuController::showNextPopup() {
    if (popupQueue_.empty()) return;
    // Moved out and popped before the call, so the queue is already in order when the entry, or a
    // click on what it opened, asks for the next one.
    auto next = std::move(popupQueue_.front());
    popupQueue_.pop_front();
    next();
}

namespace {
void openPopup(engine::GameObject* popup) {
    if (!popup) return;
    // Activation comes first, because the animator and the sound sit on the popup itself, which
    // may have been inactive until now.
    popup->setActive(true);
    if (auto* animator = popup->getComponent<engine::Animator>()) animator->play("alert");
    if (auto* sound = popup->getComponent<engine::AudioSource>()) sound->play();
}
}  // namespace

void MainMenuController::showLevelUp() {
    showCharacter(false);  // the popup brings its own dim
    openPopup(find("popUpLevelUp"));
    if (auto* t = widget<engine::Text>("popUplevelNumberText"))
        t->setText(std::to_string(PlayerRewarsPopup::NewLevel()));
    wireButton(
        "popupLevelUpBtn", [this] { onLevelUpPopUpBtnClick(); }, true);
}

void MainMenuController::onLevelUpPopUpBtnClick() {
    if (auto* popup = find("popUpLevelUp")) popup->setActive(false);
    // The reward data must still be there at this point; it is cleared only in closeRewards, after
    // the last hero.
    if (!PlayerRewarsPopup::NewHeros().empty())
        showNewHero(0);
    else
        closeRewards();
}

// Shows the hero at `index` and wires the button with the index to follow, or -1 after the last.
// With two heroes, index 0 wires 1 and index 1 wires -1, which leads to closeRewards.
void MainMenuController::showNewHero(std::size_t index) {
    const auto& heroes = PlayerRewarsPopup::NewHeros();
    if (index >= heroes.size()) {
        closeRewards();
        return;
    }
    openPopup(find("popUpNewHeros"));
    // An unknown key keeps the old name and picture, and a short avatar list keeps the old
    // picture. The button is wired either way, so the sequence can go on.
    if (auto i = heroIndex(heroes[index])) {
        if (auto* t = widget<engine::Text>("popUpNewHerosName"))
            t->setText(heroDisplayName(heroes[index]));
        if (auto* image = widget<engine::Image>("popUpNewHerosImage");
            image && static_cast<std::size_t>(*i) < herosAvatars_.size())
            image->setSprite(herosAvatars_[static_cast<std::size_t>(*i)]);
    }
    const int next = index + 1 < heroes.size() ? static_cast<int>(index + 1) : -1;
    wireButton(
        "popUpNewHerosBtn", [this, next] { onNewHeroPopUpClick(next); }, true);
}

void MainMenuController::onNewHeroPopUpClick(int next) {
    if (auto* popup = find("popUpNewHeros")) popup->setActive(false);
    if (next < 0)
        closeRewards();
    else
        showNewHero(static_cast<std::size_t>(next));
}

void MainMenuController::closeRewards() {
    PlayerRewarsPopup::ClearData();
    if (panelImg_) panelImg_->hide();
    // The figure returns before the next popup is asked for; in the other order it would reappear
    // over a popup that had just hidden it.
    showCharacter(true);
    showNextPopup();
}

void MainMenuController::showPromo() {
    // The promo is recorded as shown before it opens, so leaving through the shop button counts
    // too. The local copy is changed as well, because queuePopups reads it on the next fill.
    if (localAuthData_) {
        LocalStorage::saveAuthData([] {}, localAuthData_->token, localAuthData_->isLogged, false,
                                   true);
        localAuthData_->isFirstTime = false;
        localAuthData_->isPromoPackShow = true;
    }
    openPopup(find("promoAdObject"));
    wireButton(
        "promoShopBtn", [this] { onPoromoAdBuyBtnClicked(); }, true);
    wireButton(
        "promoCloseBtn", [this] { onPoromoAdCancelBtnClicked(); }, true);
    showCharacter(false);
}

void MainMenuController::onPoromoAdBuyBtnClicked() {
    openScreen(&SceneController::loadShopScene);
}

void MainMenuController::onPoromoAdCancelBtnClicked() {
    if (auto* promo = find("promoAdObject")) promo->setActive(false);
    showCharacter(true);
    showNextPopup();
}

// A hint is the last entry queuePopups adds, so nothing here asks for a next popup.
void MainMenuController::showHint(const std::string& text, bool overlay) {
    if (auto* panel = find("tutorialPanelImg")) panel->setActive(overlay);
    showCharacter(false);
    if (generalSpeech_) generalSpeech_->say(text);
    furniture::playSound(engine(), furniture::kPopUpSound);
}

// ---------------------------------------------------------------- quitting

void MainMenuController::askToQuit() {
    furniture::playSound(engine(), furniture::kWarningSound);
    showCharacter(false);
    if (generalSpeech_) generalSpeech_->hide();
    if (!errorPopup_) return;
    errorPopup_->ask("Do You Want To Quit Quorvi?", "", {"Yes", [this] { onErrorYesBtnClick(); }},
                     {"No", [this] { onErrorCancelBtnClick(); }});
}

void MainMenuController::onErrorYesBtnClick() {
    platform::quitApplication();
}

void MainMenuController::onErrorCancelBtnClick() {
    showCharacter(true);
    const auto t = tutorial();
    // With either tutorial step still open, the bubble hidden by askToQuit speaks its own text
    // again, and the figure is hidden once more as in showHint.
    if (!(t.isPlay && t.isMainMenu) && generalSpeech_) {
        showCharacter(false);
        generalSpeech_->say(generalSpeech_->text());
    }
}

void MainMenuController::unregisterVideo() {
    // Both openScreen and onDestroy come here; the flag makes the second call do nothing.
    if (!videoRegistered_) return;
    if (auto* video = platform::RewardedVideo::instance()) video->removeListener(this);
    videoRegistered_ = false;
}

}  // namespace game
