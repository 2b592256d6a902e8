// The main menu's play path: the modes, the booster panel and its videos, and the starts of
// the bot match and the online search with the web API's answers.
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

constexpr double kPanelSlideSeconds = 0.3;

std::string buyLabel() {
    return "Buy " + std::to_string(rules::kBoosterPrice) + " gold";
}

}  // namespace

// ---------------------------------------------------------------- the play path

void MainMenuController::nextMode() {
    furniture::playSound(engine(), furniture::kClickSound);
    const int last = static_cast<int>(modeList_.size()) - 1;
    if (currentMode_ >= last) return;
    if (prevModeBtn_) prevModeBtn_->setInteractable(true);
    ++currentMode_;
    if (auto* text = widget<engine::Text>("modeText")) text->setText(modeList_[currentMode_]);
    if (currentMode_ == last && nextModeBtn_) nextModeBtn_->setInteractable(false);
}

void MainMenuController::prevMode() {
    furniture::playSound(engine(), furniture::kClickSound);
    if (currentMode_ <= 0) return;
    if (nextModeBtn_) nextModeBtn_->setInteractable(true);
    --currentMode_;
    if (auto* text = widget<engine::Text>("modeText")) text->setText(modeList_[currentMode_]);
    if (currentMode_ == 0 && prevModeBtn_) prevModeBtn_->setInteractable(false);
}

// The play button leads to the booster panel, not straight into a match; boosterPlayBtnClick()
// does the start. Only mode 0 can be turned away here, because canOpenBoosterPanel() asks for gold
// in that mode alone.
void MainMenuController::playGame() {
    furniture::playSound(engine(), furniture::kClickSound);
    if (generalSpeech_) generalSpeech_->hide();
    if (!menu::canOpenBoosterPanel(currentMode_, player_.coin)) {
        showWarning("Not enougth Gold!",
                    "You need at least " + std::to_string(rules::kOnlineEntryFee) +
                        " gold to start the match (" + std::to_string(rules::onlineMatchPrice(1)) +
                        " gold with booster)");
        // The stored gold may be behind the server's: the pills follow what it holds.
        followServerBalances();
        return;
    }
    openBoosterPanel();
}

// closeBoosterPanel() leaves "isAppear" set and the object active while it slides, so "isDisapear"
// is what tells a closing panel from an open one. Without that check the delayed hide would take
// its own panel for a reopened one and leave it active.
bool MainMenuController::boosterPanelOpen() const {
    return booster_ && boosterAnim_ && booster_->activeSelf() &&
           boosterAnim_->getBool("isAppear") && !boosterAnim_->getBool("isDisapear");
}

// The plain stretch() puts the panel back in place after closeBoosterPanel() has moved its rect
// 1000 units off. Clearing "isDisapear" also makes boosterPanelOpen() true again, which stops a
// hide still waiting from an earlier close.
void MainMenuController::openBoosterPanel() {
    showCharacter(false);
    if (!booster_) return;
    booster_->setActive(true);
    if (auto* rect = booster_->rect()) rect->stretch();
    if (boosterAnim_) {
        boosterAnim_->setBool("isAppear", true);
        boosterAnim_->setBool("isDisapear", false);
    }
}

void MainMenuController::closeBoosterPanel() {
    if (!booster_) return;
    if (boosterAnim_) boosterAnim_->setBool("isDisapear", true);
    // Once slid away the panel leaves the screen entirely: nothing of it can be pressed.
    std::weak_ptr<bool> alive = alive_;
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine, while captures would die with the temporary lambda at the end of this statement.
    startTask([](MainMenuController* self, std::weak_ptr<bool> alive) -> engine::Task {
        co_await engine::wait(kPanelSlideSeconds);
        // Much can change during the slide: the controller may be gone, or the panel opened again.
        // The weak pointer is tested first because the other two checks read through `self`.
        if (alive.expired() || self->boosterPanelOpen() || !self->booster_) co_return;
        self->booster_->setActive(false);
        if (auto* rect = self->booster_->rect()) rect->stretch(0, -1000, 0, 1000);
    }(this, alive));
}

// Shows the selection's local gold, not player_.coin: each bought booster lowers it at once,
// though the server charges only when the match starts.
void MainMenuController::showGoldLeft() {
    if (auto* text = widget<engine::Text>("boosterCoinAmount"))
        text->setText(std::to_string(selection_.coin()));
}

// Resets the buttons only. selection_ is not touched, so a caller has to reset it as well, as
// cancelBooster() does; otherwise a button could offer a booster the selection still holds.
void MainMenuController::relabelBoosters() {
    for (BoosterInfo* info : findAll<BoosterInfo>()) {
        info->isChecked = false;
        info->setLabel(info->isVideoButton() ? "Watch Ads" : buyLabel());
    }
}

// Toggles a gold booster: a checked button gives its booster back, an unchecked one tries to buy
// it. When the gold falls short, the popup offers the same booster for a video instead.
void MainMenuController::addBooster(BoosterInfo& button) {
    furniture::playSound(engine(), furniture::kClickSound);
    if (selection_.full()) return;
    // A booster already earned by a video can't be bought on top, which keeps each id in one list
    // and spares the player paying for it.
    if (std::find(selection_.freeBoosters().begin(), selection_.freeBoosters().end(), button.id) !=
        selection_.freeBoosters().end())
        return;
    if (button.isChecked) {
        selection_.unbuy(button.id);
        button.isChecked = false;
        button.setLabel(buyLabel());
        showGoldLeft();
        return;
    }
    // The button and the gold text change only on Bought, after the selection has taken the price
    // off, so showGoldLeft() reads the new amount.
    switch (selection_.buy(button.id)) {
        case menu::BoosterSelection::Buy::Bought:
            button.isChecked = true;
            button.setLabel("Active");
            showGoldLeft();
            return;
        case menu::BoosterSelection::Buy::Refused:
            return;
        case menu::BoosterSelection::Buy::NotEnoughGold:
            break;
    }
    furniture::playSound(engine(), furniture::kWarningSound);
    showCharacter(false);
    if (!errorPopup_) return;
    // The popup's answer comes later, so its callback keeps the plain id and not the reference to
    // the button.
    const int id = button.id;
    errorPopup_->ask("Oops",
                     "You Dont Have enougth Coin to Active this boooster\nWatch Ads Instead",
                     {"Okay", [this, id] { showBoosterVideo(id); }},
                     {"Cancel", [this] { showCharacter(false); }});
}

// Video buttons carry a menu code rather than a booster id, so the code is turned into an id
// before the selection is asked: 30 becomes 30 / 10 - 1 = 2. Nothing is granted here; the booster
// is added in onVideoFinish().
void MainMenuController::addBoosterWithAds(BoosterInfo& button) {
    furniture::playSound(engine(), furniture::kClickSound);
    if (selection_.full()) return;
    const int id = menu::boosterOfMenuCode(button.id);
    if (selection_.holds(id)) return;
    showBoosterVideo(id);
}

void MainMenuController::showBoosterVideo(int boosterId) {
    auto* video = platform::RewardedVideo::instance();
    if (!video) {
        engine::logWarning("No rewarded-video service for " + menu::placementFor(boosterId));
        return;
    }
    video->show(menu::placementFor(boosterId));
}

// Grants a booster only for a video that neither failed nor was skipped. The placement name is the
// sole link back to the booster: "freezePullingBooster" gives id 1, and menuCodeOf(1) = 20 finds
// the button to relabel.
void MainMenuController::onVideoFinish(const std::string& placement, platform::VideoResult result) {
    if (alive_ == nullptr) return;
    if (result == platform::VideoResult::Failed) {
        engine::logWarning("The ad did not finish due to an error. | " + placement);
        return;
    }
    if (result == platform::VideoResult::Skipped) {
        engine::logInfo("The ad was skipped | " + placement);
        return;
    }
    const auto id = menu::boosterOfPlacement(placement);
    // Placements that belong to no booster end here without a grant.
    if (!id) return;
    // A booster that was bought or earned while the video ran is not added twice, and the labels
    // stay as they are.
    if (!selection_.earn(*id)) return;
    const int code = menu::menuCodeOf(*id);
    for (BoosterInfo* info : findAll<BoosterInfo>())
        if (info->id == code) info->setLabel("Active");
}

void MainMenuController::onVideoReady(const std::string& placement) {
    engine::logInfo("Rewarded video ready | " + placement);
}

void MainMenuController::onVideoStart(const std::string& placement) {
    engine::logInfo("Rewarded video started | " + placement);
}

void MainMenuController::onVideoError(const std::string& message) {
    engine::logWarning("Rewarded video error | " + message);
}

// Leaves the panel and drops all choices, unlike warningOkBtnClick(), which keeps them. The
// selection is reset before showGoldLeft() because that text is read from it.
void MainMenuController::cancelBooster() {
    furniture::playSound(engine(), furniture::kClickSound);
    closeBoosterPanel();
    showCharacter(true);
    if (!tutorial().isPlay && generalSpeech_) {
        generalSpeech_->say(generalSpeech_->text());
        showCharacter(false);
    }
    selection_.reset(player_.coin);
    relabelBoosters();
    showGoldLeft();
}

// Starts a match once: starting_ blocks further presses through the one-second delay and the
// request after it, and refuseStart() is what lifts it. Modes other than 0 and 1 have no start and
// are ignored.
void MainMenuController::boosterPlayBtnClick() {
    if (starting_ || (currentMode_ != 0 && currentMode_ != 1)) return;
    starting_ = true;
    if (boosterPlayBtn_) boosterPlayBtn_->setInteractable(false);
    if (sceneController_)
        if (auto* effects = sceneController_->getEffectAudioSource()) {
            effects->setClip(playClip_);
            effects->play();
        }
    // The mode is passed by value, so a change of currentMode_ during the delay can't turn one
    // kind of match into the other.
    startTask_ = startTask(startAfter(1.0, currentMode_));
}

engine::Task MainMenuController::startAfter(double seconds, int mode) {
    co_await engine::wait(seconds);
    if (mode == 0)
        matchMaking();
    else
        matchMakingWithBot();
}

void MainMenuController::matchMaking() {
    // The boosters are handed over through LocalTempBattleData, where the match making screen
    // reads them in its start(); they have to be stored before that scene is loaded.
    LocalTempBattleData::MainRoom() = std::any(Connection::getMainRoom());
    LocalTempBattleData::Boosters() = selection_.boosters();
    LocalTempBattleData::FreeBoosters() = selection_.freeBoosters();
    // An online match started counts as the end of the tutorial.
    LocalStorage::saveTutorialStateData([] {}, true, true, true, true);
    // The panel is switched off directly, with no slide as in closeBoosterPanel(), because the
    // scene is about to change.
    if (booster_) booster_->setActive(false);
    if (boosterAnim_) boosterAnim_->setBool("isDisapear", true);
    unregisterVideo();
    if (sceneController_) sceneController_->loadMatchMakingScene();
}

// Asks the server for a bot battle and leaves the menu only from onGameStarted(). The cost sent
// counts the bought boosters alone: two bought and one earned by a video make 2 x kBoosterPrice.
void MainMenuController::matchMakingWithBot() {
    const auto settings = LocalStorage::readSettingData();
    // The gold the bought boosters cost, at the price their buttons show.
    GameStartedData body{
        selection_.boosters(), selection_.freeBoosters(), settings && settings->isHardMode,
        rules::kBoosterPrice * static_cast<std::int64_t>(selection_.boosters().size())};
    std::weak_ptr<bool> alive = alive_;
    // Paying: asked again with the same key after a lost reply. When no answer comes at all the
    // key stays, so the same start pressed again gets the battle the server may have opened,
    // paid once.
    WebApi::pay<GameStartedResponse>(
        endpoints::kGameStarted, body,
        [this, alive](GameStartedResponse reply) {
            if (!reply.ok()) followServerBalances();
            if (!alive.expired()) onGameStarted(reply);
        },
        [this, alive](WebApiError error) {
            engine::logError(error.detail);
            followServerBalances();
            if (!alive.expired())
                refuseStart("Ooops!", error.outcomeUnknown ? kNoAnswerMessage : error.message);
        });
}

// Brings the menu's gold in line with the server's. With no state in the answer everything stays
// as it was. The selection is left alone while the panel is open or a start is running, since a
// reset would drop the boosters chosen for that match.
void MainMenuController::followServerBalances() {
    std::weak_ptr<bool> alive = alive_;
    fetchServerState({}, [this, alive](std::optional<ServerState> state) {
        if (!state || alive.expired()) return;
        player_ = state->player;
        if (pills_) pills_->countTo(player_);
        // The panel's local count starts again from the server's gold.
        if (!starting_ && !boosterPanelOpen()) selection_.reset(player_.coin);
    });
}

// Goes through the refusals first: a failed reply, maintenance, then a reply that is ok but names
// no battle. Each ends in refuseStart(), so the play button works again; LocalTempBattleData is
// written only once a battle id is there.
void MainMenuController::onGameStarted(const GameStartedResponse& reply) {
    if (!reply.ok()) {
        engine::logWarning(reply.message);
        refuseStart("Ooops!", reply.message);
        return;
    }
    if (reply.haveMaintenance) {
        refuseStart("Maintenance Break!", "Quorvi is under maintenance,We will be back soon.");
        return;
    }
    if (reply.battleId.empty()) {
        engine::logWarning("A match start without a battle: " + reply.message);
        refuseStart("Ooops!", reply.message.empty() ? "The match could not start, try again."
                                                    : reply.message);
        return;
    }
    LocalTempBattleData::BattleId() = reply.battleId;
    LocalTempBattleData::MainRoom() = std::any(Connection::getMainRoom());
    // The boosters stored are those in the server's reply, which may differ from the ones chosen
    // in the panel.
    LocalTempBattleData::Boosters() = reply.boosters;
    // The bought boosters were paid at the start: the stored gold follows the server's, also
    // for the screens that open before the match's result is in.
    if (!reply.boosters.empty()) fetchServerState({}, [](std::optional<ServerState>) {});
    if (booster_) booster_->setActive(false);
    if (boosterAnim_) boosterAnim_->setBool("isDisapear", true);
    unregisterVideo();
    if (sceneController_) sceneController_->loadGameLoadingScene();
}

// Undoes what boosterPlayBtnClick() locked. A refused start that went past this method would leave
// starting_ set and the play button dead.
void MainMenuController::refuseStart(const std::string& title, const std::string& message) {
    starting_ = false;
    if (boosterPlayBtn_) boosterPlayBtn_->setInteractable(true);
    showWarning(title, message);
}

void MainMenuController::showWarning(const std::string& title, const std::string& message) {
    furniture::playSound(engine(), furniture::kWarningSound);
    showCharacter(false);
    if (warningPopup_) warningPopup_->show(title, message, [this] { warningOkBtnClick(); });
}

void MainMenuController::warningOkBtnClick() {
    // Closes the panel but keeps what was chosen in it.
    if (boosterPanelOpen()) closeBoosterPanel();
    showCharacter(true);
    if (panelImg_) panelImg_->hide();
}

}  // namespace game
