/*
 * Runs the online search from the moment the screen opens until a rival is found or the player
 * goes back. start() listens on the connection's room and either sends the search or takes over
 * one the server already runs; a check each second follows reconnects and retries a search not yet
 * sent. The server's answers supply the battle id a cancel needs, refuse the search, or lead to
 * the match scene. The flags for pending, sent, cancelling, refused, found and leaving decide
 * together what the cancel button allows, and each way back to the menu ends in backToMenu().
 */
#include "game/screens/match_making/match_making_connection.h"

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/online/connection/connection.h"
#include "game/online/connection/profile_refresh.h"
#include "game/online/room_messages/room_messages.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"
#include "game/state/records/hero_keys.h"
#include "platform/room/client/room_client.h"

namespace game {

namespace {

// How long the found presentation plays before the match screen opens.
constexpr double kFoundPresentationSeconds = 2.6;
// A cancel the server never confirms still leaves after this long.
constexpr double kCancelAnswerSeconds = 5;

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

// Gives null both when there is no room and when the room is not joined yet, so callers need one
// test before they send.
std::shared_ptr<platform::Room> joinedRoom() {
    auto room = Connection::getMainRoom();
    return room && room->isJoined() ? room : nullptr;
}

}  // namespace

void MatchMakingConnection::readProperties(const engine::Properties& p) {
    p.read("avatars", avatars_);
    p.ref("playerAvatar", playerAvatar_);
    p.ref("rivalAvatar", rivalAvatar_);
    p.ref("playerUsernameTxt", playerUsernameTxt_);
    p.ref("rivalUsernameTxt", rivalUsernameTxt_);
    p.ref("playerAnimation", playerAnimation_);
    p.ref("rivalAnimation", rivalAnimation_);
    p.ref("playerBoosters", playerBoosters_);
    p.ref("rivalBoosters", rivalBoosters_);
    p.ref("blackImg", blackImg_);
    p.ref("matchMakingLogo", matchMakingLogo_);
    p.ref("foundAnimator", foundAnimator_);
    p.ref("searchTimeTxt", searchTimeTxt_);
    p.ref("warningPopup", warningPopup_);
    p.ref("cancelBtn", cancelBtn_);
    p.read("expiredMessage", expiredMessage_);
}

void MatchMakingConnection::awake() {
    registerOperation("leftTheMatch", [this] { leftTheMatch(); });
    registerOperation("showConnectionAlert", [this] { showConnectionAlert(); });
    registerOperation("connectToServer", [this] { connectToServer(); });
}

// The handler is attached before the search goes out, so an early answer is not missed. Without a
// room the screen asks for a new connection and goes straight back to the menu, before either
// timer task starts.
void MatchMakingConnection::start() {
    const auto auth = LocalStorage::readAuthData();
    token_ = auth ? auth->token : std::string();
    const auto settings = LocalStorage::readSettingData();
    hardMode_ = settings && settings->isHardMode;
    setActive(find("hardModeText"), hardMode_);

    if (cancelBtn_) cancelBtn_->onClick().replace([this] { leftTheMatch(); });

    auto room = Connection::getMainRoom();
    if (!room) {
        engine::logInfo("Room is not connected!");
        connectToServer();
        backToMenu();
        return;
    }
    handler_.attach(room, [this](const platform::ValueMap& m) { onMessage(m); });

    if (PlayerBattleStatus::IsMatchMakingAgain()) {
        // The server still runs this player's search: it is taken over, not sent again.
        battleId_ = LocalTempBattleData::BattleId().value_or("");
        PlayerBattleStatus::IsMatchMakingAgain() = false;
        searchSent_ = true;
    } else {
        boosters_ = LocalTempBattleData::Boosters().value_or(std::vector<std::int32_t>{});
        freeBoosters_ = LocalTempBattleData::FreeBoosters().value_or(std::vector<std::int32_t>{});
        // Marked as pending before the first try: if the room is not joined or the send fails, the
        // mark stays and connectionCheck() tries again a second later.
        searchPending_ = true;
        trySendSearch();
    }
    refreshCancel();
    check_ = startTask(connectionCheck());
    startTask(searchClock());
}

void MatchMakingConnection::update() {
    // Back is the cancel button, once, on the press (an open popup takes it first).
    if (furniture::takeBackKey(engine())) leftTheMatch();
}

// The handler's callback holds `this`, so it must not outlive the screen.
void MatchMakingConnection::onDestroy() {
    handler_.detach();
}

void MatchMakingConnection::connectToServer() {
    if (Connection* connection = Connection::Instance()) connection->connectToServer();
}

// ----------------------------------------------------------------------------------------------
// The search

void MatchMakingConnection::trySendSearch() {
    if (!searchPending_) return;
    auto room = joinedRoom();
    if (!room) return;
    if (!room->send(matchMakingMessage(boosters_, freeBoosters_, hardMode_))) return;
    searchPending_ = false;
    searchSent_ = true;
}

void MatchMakingConnection::followRoom() {
    // After a reconnect the connection holds a new room; this screen listens there now.
    auto room = Connection::getMainRoom();
    if (room && !handler_.attachedTo(room))
        handler_.attach(room, [this](const platform::ValueMap& m) { onMessage(m); });
}

// Has no end of its own and runs once a second. The order matters: the new room is listened to
// first, then the search may go out there, and the button is set last from the result.
engine::Task MatchMakingConnection::connectionCheck() {
    for (;;) {
        co_await engine::wait(1.0);
        followRoom();
        trySendSearch();
        refreshCancel();
    }
}

// Counts in whole seconds and pads the rest to two digits: 65 shows as 1:05, and 75 as 1:15. It
// stops for good once the search is found, refused or left.
engine::Task MatchMakingConnection::searchClock() {
    for (int seconds = 0;; ++seconds) {
        if (found_ || refused_ || leaving_) co_return;
        if (searchTimeTxt_) {
            const std::string s = std::to_string(seconds % 60);
            searchTimeTxt_->setText(std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" : "") +
                                    s);
        }
        co_await engine::wait(1.0);
    }
}

// The single rule for leaving, used by the button, the back key and leftTheMatch(). In a joined
// room there is a short gap, after the search was sent and before its battle id arrives, in which
// the answer is no.
bool MatchMakingConnection::canCancel() const {
    if (found_ || refused_ || cancelling_ || leaving_) return false;
    // Without the server there is nothing to cancel, and the way back stays open: a search the
    // server still holds brings the player back at the next join (or ends with the session).
    if (!joinedRoom()) return true;
    // A search that went out can only be cancelled by its battle id.
    return !searchSent_ || !battleId_.empty();
}

void MatchMakingConnection::refreshCancel() {
    if (!cancelBtn_) return;
    cancelBtn_->setInteractable(canCancel());
    if (found_) cancelBtn_->gameObject().setActive(false);
}

// Takes the server's answer to the search. Answers that come after a rival was found or the screen
// is being left are dropped. A false status is a refusal; otherwise the answer is either a wait
// with a battle id or a found rival.
void MatchMakingConnection::matchMaking(bool status, const platform::ValueMap& data) {
    if (leaving_ || found_) return;
    const std::optional<std::uint8_t> founded = data.byteAt("founded");
    if (!status) {
        refused_ = true;
        searchPending_ = false;
        // A cancel may still be waiting for its reply. Its timer is stopped so that it can't send
        // the player to the menu while the refusal is being read.
        cancelFallback_.stop();
        cancelling_ = false;
        refreshCancel();
        switch (founded.value_or(0)) {
            case kFoundMaintenance:
                refuse("Maintenance Break!", "Quorvi is under maintenance,We will be back soon.");
                return;
            case kFoundExpired:
                refuse("Match Making Expired", expiredMessage_);
                return;
            case kFoundCooldown:
                // The popup must stay readable: no reconnect here (its match status would send
                // the player to the menu at once).
                refuse("Match Making Cooldown!", "Please Try again 1 min later");
                return;
            default: {
                const std::string* message = data.stringAt("message");
                engine::logInfo(message ? *message : std::string("match making refused"));
                // A refusal for gold means the stored gold was not the server's: the menu the
                // player goes back to shows the server's.
                refreshStoredProfile();
                refuse("Ooops!", message ? *message : std::string());
                return;
            }
        }
    }
    if (!founded) return;
    if (*founded != kFoundRival) {
        const std::string* id = data.stringAt("battleId");
        if (!id) return;
        // From here on the search can be cancelled, so the button is refreshed at once instead of
        // at the next check.
        battleId_ = *id;
        engine::logInfo("Wait To Find Other Player" + battleId_);
        refreshCancel();
        return;
    }
    showFound(data);
}

// Shows the rival and stores the battle for the match scene. found_ is set only after the battle
// type and data have been read, so an answer that can't be used leaves the search running.
void MatchMakingConnection::showFound(const platform::ValueMap& data) {
    SceneController* nav = SceneController::Instance();
    if (nav && nav->getAudioSource()) nav->getAudioSource()->stop();
    const std::optional<std::uint8_t> type = data.byteAt("battleType");
    if (!type || *type != kBattleTypeOnline) return;
    const auto battle = readFoundBattle(data);
    if (!battle) return;

    found_ = true;
    // A found rival wins over a cancel on its way: with the mark cleared, a late confirmation is
    // ignored in onMessage() and the fallback no longer leaves.
    cancelling_ = false;
    cancelFallback_.stop();
    refreshCancel();
    battleId_ = battle->battleId;
    player_ = battle->player.raw;
    rival_ = battle->rival.raw;
    LocalTempBattleData::BattleId() = battleId_;
    LocalTempBattleData::Player() = player_;
    LocalTempBattleData::Rival() = rival_;
    // What the server granted replaces the player's own choice stored by the menu.
    LocalTempBattleData::Boosters() = boostersAsInts(battle->player);
    LocalTempBattleData::MainRoom() = Connection::getMainRoom();
    PlayerBattleStatus::IsResumeGame() = false;

    if (playerUsernameTxt_) playerUsernameTxt_->setText(battle->player.username);
    if (rivalUsernameTxt_) rivalUsernameTxt_->setText(battle->rival.username);
    setActive(playerAnimation_, true);
    setActive(rivalAnimation_, true);
    setActive(blackImg_, true);
    setActive(matchMakingLogo_, false);
    const auto portrait = [this](engine::Image* image, const std::string& hero) {
        // The sprites in avatars_ must stand in the order of heroIndex(). An unknown hero, or one
        // beyond the list, keeps the image the scene already has.
        auto index = heroIndex(hero);
        if (image && index && *index < static_cast<int>(avatars_.size()))
            image->setSprite(avatars_[static_cast<std::size_t>(*index)]);
    };
    portrait(playerAvatar_, battle->player.heroName);
    portrait(rivalAvatar_, battle->rival.heroName);
    showGranted(playerBoosters_, battle->player.boosters);
    showGranted(rivalBoosters_, battle->rival.boosters);
    if (foundAnimator_) foundAnimator_->setBool("isFound", true);

    // The task captures nothing from this screen and looks the scene controller up again after the
    // wait.
    startTask([]() -> engine::Task {
        co_await engine::wait(kFoundPresentationSeconds);
        if (SceneController* n = SceneController::Instance()) n->loadGameScene();
    }());
}

// Shows the icons b0 to b3 whose ids were granted and hides the others. Each icon is placed by its
// position among the shown ones, not by its id: ids 1 and 3 stand at -44 and 44, and three icons
// at -88, 0 and 88.
void MatchMakingConnection::showGranted(engine::GameObject* row,
                                        const std::vector<std::uint8_t>& boosters) {
    if (!row) return;
    std::vector<engine::GameObject*> shown;
    for (int id = 0; id < 4; ++id) {
        engine::GameObject* icon = row->findChild("b" + std::to_string(id));
        if (!icon) continue;
        bool granted = false;
        for (std::uint8_t b : boosters)
            granted = granted || b == id;
        icon->setActive(granted);
        if (granted) shown.push_back(icon);
    }
    // The granted ones stand side by side, centred under the name.
    constexpr float kIconStep = 88;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (auto* rect = shown[i]->rect())
            rect->setAnchoredPosition(
                {(static_cast<float>(i) - (static_cast<float>(shown.size()) - 1) / 2) * kIconStep,
                 rect->anchoredPosition().y});
    row->setActive(true);
}

void MatchMakingConnection::onMessage(const platform::ValueMap& message) {
    const std::string* type = messageType(message);
    if (!type) return;
    if (*type == room_message_types::kMatchMakingReady) {
        engine::logInfo("Match_making_ready");
    } else if (*type == room_message_types::kInMatch) {
        if (auto* match = engine().findFirst<OnlineMatchScreen>()) {
            // The match screen takes over listening from here, so this screen lets go of the room
            // first. If no such screen exists yet, the handler stays attached.
            handler_.detach();
            match->setOnMessageListener();
        }
    } else if (*type == room_message_types::kLeftTheMatch) {
        // Only a cancel asked for here counts; the same message at another time must not throw the
        // player out.
        if (!cancelling_) return;
        engine::logInfo("Left The Match SuccesFully");
        LocalTempBattleData::ClearData();
        backToMenu();
    }
}

// ----------------------------------------------------------------------------------------------
// Cancel, refusals and the way back

void MatchMakingConnection::leftTheMatch() {
    if (!canCancel()) return;
    furniture::playSound(engine(), furniture::kBackClickSound);
    if (battleId_.empty() || !joinedRoom()) {
        // No search went out yet, or no server hears a cancel now: nothing to wait for.
        searchPending_ = false;
        engine::logInfo("Left The Match SuccesFully");
        LocalTempBattleData::ClearData();
        backToMenu();
        return;
    }
    auto room = joinedRoom();
    // A failed send changes no state, so the player can simply press again.
    if (!room || !room->send(leftTheMatchMessage(battleId_))) {
        engine::logWarning("The cancel could not be sent");
        return;
    }
    cancelling_ = true;
    refreshCancel();
    cancelFallback_ = startTask(cancelFallback());
}

engine::Task MatchMakingConnection::cancelFallback() {
    co_await engine::wait(kCancelAnswerSeconds);
    // Looks again after the wait, since a refusal or a found rival clears the cancel in the
    // meantime.
    if (!cancelling_ || found_) co_return;
    engine::logInfo("Left The Match SuccesFully");
    LocalTempBattleData::ClearData();
    backToMenu();
}

// Only the sound and the popup: the state is the caller's business. matchMaking() sets refused_
// beforehand, while showConnectionAlert() leaves the search as it is until the popup is confirmed.
void MatchMakingConnection::refuse(const std::string& title, const std::string& message) {
    furniture::playSound(engine(), furniture::kWarningSound);
    if (warningPopup_) warningPopup_->show(title, message, [this] { warningOkBtnClick(); });
}

void MatchMakingConnection::showConnectionAlert() {
    refuse("Connection Lost!", "Please reload the game and try again");
}

void MatchMakingConnection::warningOkBtnClick() {
    if (warningPopup_) warningPopup_->hide();
    LocalTempBattleData::ClearData();
    backToMenu();
}

// May be reached twice, for example by the server's confirmation and the fallback timer; leaving_
// lets only the first call load the menu.
void MatchMakingConnection::backToMenu() {
    if (leaving_) return;
    leaving_ = true;
    handler_.detach();
    refreshCancel();
    if (SceneController* nav = SceneController::Instance()) nav->loadMainScene();
}

void registerMatchMaking(engine::Engine& engine) {
    engine.registry().add<MatchMakingConnection>("MatchMakingConnection");
    engine.scenes().registerScene(scenes::kMatchMaking);
}

}  // namespace game
