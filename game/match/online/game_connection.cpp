#include "game/match/online/game_connection.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/match/game_music_controller.h"
#include "game/match/match_outcome.h"
#include "game/match/scenery/strength_icon.h"
#include "game/online/connection/connection.h"
#include "game/online/connection/profile_refresh.h"
#include "game/online/connection/result_notice.h"
#include "game/rules/match_rules.h"
#include "game/rules/prices.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"
#include "platform/room/client/room_client.h"

namespace game {

namespace {

using rules::kExtraPower, rules::kFreezePulling, rules::kReverseTime, rules::kFreezeTime;
// Silence from the server this long while the match runs shows the reconnecting badge (the
// server repeats the rope every second).
constexpr double kSilenceSeconds = 2.0;
// The drawn rope closes this share of its distance to the server's position per second: about
// 70 ms to get there.
constexpr double kRopeEaseRate = 40.0;
// A room error about a dropped frame names no frame: it answers a booster sent this recently.
constexpr double kDropAnswerSeconds = 2.0;
// Silence this long (the server speaks at least once a second in a running battle, and at once
// after "game_ready") means the server is gone for now: the screen offers the way out.
constexpr double kLostSeconds = 6.0;

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

}  // namespace

void GameConnection::readProperties(const engine::Properties& p) {
    stage_.readProperties(p);
    p.ref("youTxtSprite", youTxtSprite_);
    p.ref("waitingText", waitingText_);
    p.ref("reconnectingBadge", reconnectingBadge_);
    p.ref("timeBanner", timeBanner_);
    p.ref("pullIce", pullIce_);
}

void GameConnection::awake() {
    registerOperation("startGame", [this] { startGame(); });
    registerOperation("waitForOthers", [this] { waitForOthers(); });
    stage_.registerOperations(*this);
    registerOperation("timer", [this] { timer(); });
    registerOperation("showConnectionAlert", [this] { showConnectionAlert(); });
    registerOperation("connectToServer", [this] { connectToServer(); });
}

void GameConnection::start() {
    isResumed_ = PlayerBattleStatus::IsResumeGame();
    if (isResumed_) {
        // A running battle has no intro.
        if (engine::GameObject* intro = find("Intro")) {
            if (auto* animator = intro->getComponent<engine::Animator>())
                animator->setEnabled(false);
            for (std::size_t i = 0; i < intro->childCount(); ++i)
                intro->child(i)->setActive(false);
        }
    }
    stage_.setUp(*this);
    const auto auth = LocalStorage::readAuthData();
    token_ = auth ? auth->token : std::string();
    if (const auto stored = LocalStorage::readPlayerData()) localPlayerData_ = stored->player;
    stage_.chooseBackground(*this, localPlayerData_.level);

    // The whole battle comes from the hand-over, whatever the room.
    battleId_ = LocalTempBattleData::BattleId().value_or("");
    boosters_ = LocalTempBattleData::Boosters().value_or(std::vector<std::int32_t>{});
    const auto player =
        readParticipant(LocalTempBattleData::Player().value_or(platform::ValueMap{}));
    const auto rival = readParticipant(LocalTempBattleData::Rival().value_or(platform::ValueMap{}));

    if (engine::Button* pull = stage_.pullButton()) pull->onClick().replace([this] { pulling(); });
    if (engine::Button* again = stage_.playAgainButton())
        again->onClick().replace([this] { playAgain(); });
    if (engine::Button* exit = stage_.exitButton())
        exit->onClick().replace([this] { exitTheGame(); });

    if (player) {
        playerId_ = player->id;
        myTeam_ = player->myTeam;
        playerHeroName_ = player->heroName;
    }
    if (GameMusicController* music = stage_.music()) music->setPlayerName(playerHeroName_);
    stage_.placeHero(MatchSide::Player, playerHeroName_);
    startTask([](engine::GameObject* you) -> engine::Task {
        co_await engine::wait(5.0);
        setActive(you, false);
    }(youTxtSprite_));
    if (rival) rivalHeroName_ = rival->heroName;
    if (GameMusicController* music = stage_.music()) music->setRivalName(rivalHeroName_);
    stage_.placeHero(MatchSide::Rival, rivalHeroName_);
    stage_.setHeroFlag(MatchSide::Rival, "isHappy", true);
    stage_.hideBoosterButtons();
    hideUi();
    setActive(reconnectingBadge_, false);
    setActive(timeBanner_, false);
    setActive(pullIce_, false);
    // The rope's segments ease; the knot itself sits exactly where the server says.
    if (engine::GameObject* rope = stage_.rope())
        for (std::size_t i = 0; i < rope->childCount(); ++i)
            if (rope->child(i)->name().rfind("seg", 0) == 0) {
                ropeParts_.push_back(rope->child(i));
                ropePartsX_.push_back(rope->child(i)->position().x);
            }

    mainRoom_ = Connection::getMainRoom();
    attachHandler();
    isOnMessageListenerSetup_ = true;
    lastHeard_ = now();
    if (isResumed_) {
        stage_.setHeroFlag(MatchSide::Player, "isHappy", false);
        stage_.setHeroFlag(MatchSide::Rival, "isHappy", false);
        clock_.setSeconds(LocalTempBattleData::Time());
        clock_.show();
        waitForOthers();
    } else {
        readyTask_ = startTask(readyWait());
    }
}

void GameConnection::onDestroy() {
    handler_.detach();
}

// ----------------------------------------------------------------------------------------------
// The room

void GameConnection::attachHandler() {
    if (isMatchFinished()) return;
    handler_.attach(mainRoom_, [this](const platform::ValueMap& m) { onMessage(m); });
}

void GameConnection::setMainRoom(std::shared_ptr<platform::Room> room) {
    mainRoom_ = std::move(room);
    if (isOnMessageListenerSetup_) attachHandler();
}

void GameConnection::setOnMessageListener() {
    if (isOnMessageListenerSetup_) return;
    isOnMessageListenerSetup_ = true;
    attachHandler();
    if (isResumed_) waitForOthers();
}

void GameConnection::setAlwayOnMessageListener() {
    mainRoom_ = Connection::getMainRoom();
    attachHandler();
}

bool GameConnection::showsBattle(const std::string& battleId) const {
    return battleId.empty() || battleId_.empty() || battleId == battleId_;
}

void GameConnection::waitForOthers() {
    introOver_ = true;
    if (mainRoom_ && !isMatchFinished()) mainRoom_->send(gameReadyMessage(battleId_));
    PlayerBattleStatus::IsResumeGame() = false;
}

void GameConnection::connectToServer() {
    if (Connection* connection = Connection::Instance()) connection->connectToServer();
}

void GameConnection::onMessage(const platform::ValueMap& message) {
    const std::string* type = messageType(message);
    if (!type) return;
    lastHeard_ = now();
    if (serverLost_) {
        // Back before the player left: the battle goes on, or its result comes.
        serverLost_ = false;
        hideWarning();
    }
    if (*type == room_message_types::kGameReady) {
        if (!isGameStarted_ && !isMatchFinished()) startGame();
    } else if (*type == room_message_types::kInMatch) {
        if (auto x = readRopePosition(message)) onRope(*x);
        if (auto seconds = readSecondsLeft(message)) onServerClock(*seconds);
    } else if (*type == room_message_types::kInMatchBooster) {
        if (auto played = readInMatchBooster(message)) onBooster(played->booster, played->playerId);
    } else if (*type == room_message_types::kMatchFinished) {
        matchFinished(message);
    }
}

void GameConnection::frameDropped() {
    // The booster that was sent and never came back is offered again.
    for (std::int32_t id = 0; id < 4; ++id) {
        if (boosterSentAt_[id] < 0 || now() - boosterSentAt_[id] > kDropAnswerSeconds) continue;
        boosterSentAt_[id] = -1;
        if (isGameStarted_) stage_.enableBoosterButton(id, [this, id] { activeBooster(id); });
    }
}

// ----------------------------------------------------------------------------------------------
// Start and stop

engine::Task GameConnection::readyWait() {
    for (;;) {
        co_await engine::wait(1.0);
        if (isGameStarted_ || isMatchFinished()) co_return;
        const std::int32_t shown = gameReadyTime_;
        // The intro's 3-2-1 has the middle of the screen to itself; the wait speaks after it.
        if (waitingText_)
            waitingText_->setText(introOver_ ? "Wait For Rival To Be Ready (" +
                                                   std::to_string(shown) + "s)"
                                             : std::string());
        --gameReadyTime_;
        // The match itself starts on the server's "game_ready", which comes at the latest a
        // second after this side said it is ready.
        if (shown == 2) {
            gameReadyTime_ = 0;
            co_return;
        }
    }
}

void GameConnection::startGame() {
    if (isGameStarted_ || isMatchFinished()) return;
    isGameStarted_ = true;
    stage_.setDim(false);
    stage_.stopMusic();
    stage_.playMatchMusic();
    stage_.setPullButtonActive(!isDisablePullActive_ || freezePullTime_ < 0);
    enableBoosterButtons();
    startMatchClock();
    stage_.showRope();
    showUi();
    lastHeard_ = now();
}

void GameConnection::stopGame() {
    stage_.setDim(true);
    isGameStarted_ = false;
    stage_.disableAllButtons();
    stopMatchClock();
    stage_.hideRope();
    hideUi();
    stage_.stopMusic();
    setActive(reconnectingBadge_, false);
}

void GameConnection::showUi() {
    stage_.showUi();
    if (waitingText_) waitingText_->gameObject().setActive(false);
}

void GameConnection::hideUi() {
    stage_.hideUi();
    if (waitingText_) {
        waitingText_->gameObject().setActive(true);
        waitingText_->setText("");
    }
}

void GameConnection::enableBoosterButtons() {
    for (std::int32_t id : boosters_)
        stage_.enableBoosterButton(id, [this, id] { activeBooster(id); });
}

// ----------------------------------------------------------------------------------------------
// Taps and boosters: sent, and shown only when the server says so

void GameConnection::pulling() {
    if (!mainRoom_) {
        engine::logInfo("Room is not connected!");
        return;
    }
    mainRoom_->send(inMatchMessage(battleId_, playerId_));
    // Felt at once; the rope itself waits for the server.
    stage_.playPullSound();
    stage_.setHeroFlag(MatchSide::Player, "isPulling", true);
    stage_.setHeroFlag(MatchSide::Player, "isPushing", false);
    startTask(squash());
}

engine::Task GameConnection::squash() {
    engine::Button* pull = stage_.pullButton();
    if (!pull) co_return;
    pull->gameObject().setScale(0.9f);
    co_await engine::wait(0.08);
    pull->gameObject().setScale(1.0f);
}

void GameConnection::activeBooster(std::int32_t id) {
    if (!rules::isBoosterId(id)) return;
    if (!mainRoom_) {
        engine::logInfo("Room is not connected!");
        return;
    }
    if (!mainRoom_->send(activeBoosterMessage(battleId_, id))) return;
    stage_.useBoosterButton(id);
    boosterSentAt_[id] = now();
}

void GameConnection::onRope(double x) {
    if (engine::GameObject* rope = stage_.rope()) {
        ropeEase_ += rope->x() - x;
        rope->setPosition(static_cast<float>(x), rope->y());
    }
    if (isGameStarted_ && stage_.heroesAnimated()) stage_.setPoses(x >= lastRopePosition_);
    // Each move the server reports is a pull of the side it moved towards.
    if (isGameStarted_ && x != lastRopePosition_)
        generateStrengthIcon(*this,
                             x > lastRopePosition_ ? "playerStrengthIcons" : "rivalStrengthIcons");
    lastRopePosition_ = x;
}

void GameConnection::onBooster(std::uint8_t booster, const std::string& by) {
    const bool mine = by == playerId_;
    if (mine && booster < 4) boosterSentAt_[booster] = -1;
    switch (booster) {
        case kExtraPower:
            if (mine) {
                stage_.tintHero(MatchSide::Player, true);
                isPlayerExtraBoosterActive_ = true;
                extraTask_ = startTask(countDown(extraPowerTime_));
            } else {
                stage_.tintHero(MatchSide::Rival, true);
                rivalExtraTask_ = startTask(countDown(rivalExtraPowerTime_));
            }
            break;
        case kFreezePulling:
            // Whoever played it, the message freezes this client's own pull button, once.
            if (isDisablePullActive_) break;
            isDisablePullActive_ = true;
            freezePullTask_ = startTask(countDown(freezePullTime_));
            stage_.setPullButtonActive(false);
            stage_.setPullButtonFace(false);
            setActive(pullIce_, true);
            break;
        case kReverseTime:
            // The server's clock says the same at once; a server that does not send its clock
            // leaves it to this one.
            if (!followsServer_) {
                clock_.takeOff(rules::kReverseTimeSeconds);
                clock_.show();
            }
            isReverseActive_ = true;
            if (reverseTask_.done()) {
                reverseTime_ = rules::kReverseTimeSeconds;
                stage_.setReverseMark(true);
                reverseTask_ = startTask(countDown(reverseTime_));
            } else {
                reverseTime_ += rules::kReverseTimeSeconds;
            }
            break;
        case kFreezeTime:
            isFreezeActive_ = true;
            if (freezeTask_.done()) {
                // No freeze runs: this one starts a new one, as the server's clock does.
                freezeTime_ = rules::kFreezeTimeSeconds;
                stage_.setFreezeMark(true);
                stopMatchClock();
                freezeTask_ = startTask(freezeCountDown());
            } else {
                freezeTime_ += rules::kFreezeTimeSeconds;
            }
            break;
        default:
            break;
    }
}

engine::Task GameConnection::countDown(std::int32_t& counter) {
    while (counter >= 0) {
        co_await engine::wait(1.0);
        --counter;
    }
}

engine::Task GameConnection::freezeCountDown() {
    while (freezeTime_ >= 0) {
        co_await engine::wait(1.0);
        const std::int32_t before = freezeTime_--;
        if (before == 1 && isGameStarted_ && !isTimesUp_ && !followsServer_) startMatchClock();
    }
}

// ----------------------------------------------------------------------------------------------
// The clock and every frame

void GameConnection::startMatchClock() {
    if (!followsServer_) clock_.start(*this);
}

void GameConnection::stopMatchClock() {
    clock_.stop();
}

void GameConnection::onServerClock(std::int32_t secondsLeft) {
    // Ticking here as well would run ahead of the server by up to a second and end the match
    // early on one screen: the server's word is the clock, frozen or reversed.
    followsServer_ = true;
    clock_.stop();
    if (isTimesUp_) return;
    clock_.setSeconds(secondsLeft);
    clock_.show();
    // In the frame the server's clock ends, also when its result comes in the same frame.
    if (clock_.ranOut()) timeOut();
}

void GameConnection::update() {
    stepFrame();
    feel();
    watchServer();
}

void GameConnection::watchServer() {
    // Back on the screen's warning is its OK.
    if (warningOk_) {
        if (furniture::takeBackKey(engine())) {
            auto ok = std::move(warningOk_);
            warningOk_ = nullptr;
            ok();
        }
        return;
    }
    if (isMatchFinished() || now() - lastHeard_ < kLostSeconds) return;
    serverLost_ = true;
    engine::logWarning("The game server is silent: offering the way back to the menu");
    showWarning("Connection Lost!",
                "The server does not answer. Your match is settled when it is back.",
                [this] { backToMenu(); });
}

void GameConnection::showWarning(const std::string& title, const std::string& message,
                                 std::function<void()> ok) {
    warningOk_ = ok;
    stage_.showWarning(title, message, [this] {
        if (!warningOk_) return;
        auto run = std::move(warningOk_);
        warningOk_ = nullptr;
        run();
    });
}

void GameConnection::hideWarning() {
    warningOk_ = nullptr;
    stage_.hideWarning();
}

void GameConnection::backToMenu() {
    stage_.playClick();
    hideWarning();
    serverLost_ = false;
    referee_.finishOnce();
    handler_.detach();
    stopGame();
    LocalTempBattleData::ClearData();
    if (SceneController* nav = SceneController::Instance()) nav->loadMainScene();
}

void GameConnection::timeOut() {
    stopMatchClock();
    clock_.setSeconds(0);
    if (isTimesUp_ || !isGameStarted_) return;
    isTimesUp_ = true;
    clock_.show();
    if (mainRoom_) {
        mainRoom_->send(matchFinishedMessage(battleId_));
    } else {
        engine::logInfo("Room is not connected!");
    }
}

void GameConnection::stepFrame() {
    if (clock_.ranOut()) timeOut();
    if (freezePullTime_ == -1) {
        freezePullTask_.stop();
        if (isGameStarted_ && !isTimesUp_) stage_.setPullButtonActive(true);
        stage_.setPullButtonFace(true);
        setActive(pullIce_, false);
    }
    if (reverseTime_ < 0) {
        reverseTask_.stop();
        stage_.setReverseMark(false);
    }
    if (freezeTime_ == -1) stage_.setFreezeMark(false);
    if (extraPowerTime_ == -1) {
        extraTask_.stop();
        stage_.tintHero(MatchSide::Player, false);
        isPlayerExtraBoosterActive_ = false;
    }
    if (rivalExtraPowerTime_ == -1) {
        rivalExtraTask_.stop();
        stage_.tintHero(MatchSide::Rival, false);
    }
}

double GameConnection::shownRope() const {
    engine::GameObject* rope = stage_.rope();
    return (rope ? rope->x() : 0.0) + ropeEase_;
}

void GameConnection::feel() {
    // The rope's parts are drawn where the rope was and close in on the server's position.
    ropeEase_ *= std::exp(-kRopeEaseRate * deltaTime());
    if (std::abs(ropeEase_) < 1e-4) ropeEase_ = 0;
    for (std::size_t i = 0; i < ropeParts_.size(); ++i)
        ropeParts_[i]->setPosition(ropePartsX_[i] + static_cast<float>(ropeEase_),
                                   ropeParts_[i]->position().y);
    const bool silent =
        isGameStarted_ && !isMatchFinished() && now() - lastHeard_ > kSilenceSeconds;
    // Under the screen's own warning the badge would only repeat it.
    setActive(reconnectingBadge_, silent && !warningOk_);
    setActive(timeBanner_, isTimesUp_ && !isMatchFinished());
    stage_.spinReverseMark(static_cast<float>(-360 * deltaTime()));
}

// ----------------------------------------------------------------------------------------------
// The result

void GameConnection::matchFinished(const platform::ValueMap& message) {
    if (isMatchFinished()) return;
    const auto result = readMatchFinished(message);
    // Another battle's result (kept for this player while they were away) is the connection's
    // to tell; this screen waits for its own.
    if (result && !showsBattle(result->battleId)) return;
    referee_.finishOnce();
    handler_.detach();
    stopGame();
    hideWarning();
    if (result) Connection::firstTellingOf(result->battleId);
    if (result && result->status == kResultCancelled) {
        matchCancelled(*result);
    } else {
        stage_.showResultPanel();
        // Only a result that reads as a whole is applied; the match stops either way.
        if (result) {
            applyResult(*result);
        } else {
            engine::logWarning("The match result could not be read");
        }
    }
    LocalTempBattleData::ClearData();
    refreshStoredProfile();
}

void GameConnection::matchCancelled(const MatchResult& result) {
    applyResultTotals(localPlayerData_, result);
    LocalStorage::savePlayerData([] {}, localPlayerData_);
    const ResultNotice notice = resultNotice(result);
    showWarning(notice.title, notice.message, [this] {
        stage_.playClick();
        hideWarning();
        if (SceneController* nav = SceneController::Instance()) nav->loadMainScene();
    });
}

void GameConnection::applyResult(const MatchResult& result) {
    stage_.fillResultSides({result.player.heroName, result.player.username, result.player.levelText,
                            result.rival.heroName, result.rival.username, result.rival.levelText});
    applyResultTotals(localPlayerData_, result);
    LocalStorage::savePlayerData([] {}, localPlayerData_);
    earnedXpValue_ = result.earnedXp;
    earnedCoinValue_ = result.earnedCoin;
    if (const auto outcome = onlineOutcome(result.winnerTeam, myTeam_))
        stage_.showOutcome(*outcome);
    if (result.newLevel != -1) {
        PlayerRewarsPopup::IsShown() = true;
        PlayerRewarsPopup::NewLevel() = result.newLevel;
        for (const std::string& hero : result.newHeros)
            PlayerRewarsPopup::NewHeros().push_back(hero);
    }
}

void GameConnection::timer() {
    stage_.startCounters(*this, earnedXpValue_, earnedCoinValue_, CounterPace{0.04, 0.04, true});
}

void GameConnection::playAgain() {
    stage_.playClick();
    const auto stored = LocalStorage::readPlayerData();
    // With less than the entry fee, play again leads to the menu instead of a search.
    if (!stored || stored->player.coin < rules::kOnlineEntryFee) {
        stage_.setPanelFlag("isExit");
        return;
    }
    // A new search without boosters; the booster panel is the main menu's.
    LocalTempBattleData::ClearData();
    LocalTempBattleData::Boosters() = std::vector<std::int32_t>{};
    LocalTempBattleData::FreeBoosters() = std::vector<std::int32_t>{};
    LocalTempBattleData::MainRoom() = Connection::getMainRoom();
    stage_.setPanelFlag("isPlayAgain");
}

void GameConnection::exitTheGame() {
    stage_.playClick();
    stage_.setPanelFlag("isExit");
}

void GameConnection::showConnectionAlert() {
    stopGame();
    stage_.showWarning("Connection Lost!", "Please reload the game and try again",
                       [this] { warningOkBtnClick(); });
}

void GameConnection::warningOkBtnClick() {
    stage_.hideWarning();
    LocalTempBattleData::ClearData();
    if (SceneController* nav = SceneController::Instance()) nav->loadLoadingScene();
}

void registerOnlineMatch(engine::Engine& engine) {
    engine.registry().add<GameConnection>("GameConnection");
    engine.scenes().registerScene(scenes::kGame);
}

}  // namespace game
