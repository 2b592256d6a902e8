#include "game/match/game_connection_with_bot.h"

#include <cmath>
#include <cstdlib>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "game/match/background_choice.h"
#include "game/match/bot_opponent.h"
#include "game/match/clock_text.h"
#include "game/match/game_music_controller.h"
#include "game/match/hero_placement.h"
#include "game/match/match_outcome.h"
#include "game/match/pull_step.h"
#include "game/match/scenery/strength_icon.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game {

namespace {

constexpr double kEndLine = 2.2;
constexpr std::int32_t kExtraPower = 0, kFreezePulling = 1, kReverseTime = 2, kFreezeTime = 3;

// Extra power is designed as (255, 200, 0) on a scale where 1 is full intensity; drawn with the
// brightest channel at full, it keeps its hue: a warm gold over the hero's own colours.
constexpr engine::Color kExtraPowerTint = engine::rgb255(255, 200, 0);
constexpr engine::Color kNoTint{1, 1, 1, 1};

// Counted in characters as a player sees them, not in bytes.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

engine::AudioSource* audioOf(engine::GameObject* object) {
    return object ? object->getComponent<engine::AudioSource>() : nullptr;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Opening the screen

void GameConnectionWithBot::readProperties(const engine::Properties& p) {
    p.ref("pullBtn", pullBtn_);
    p.read("backgrounds", backgrounds_);
    p.read("avatars", avatars_);
    p.read("pullBtnActive", pullBtnActive_);
    p.read("pullBtnDisActive", pullBtnDisActive_);
    p.ref("reverseTimeImage", reverseTimeImage_);
    p.ref("freezeTimeImage", freezeTimeImage_);
    p.ref("player", player_);
    p.ref("rival", rival_);
    p.ref("booster1", booster_[0]);
    p.ref("booster2", booster_[1]);
    p.ref("booster3", booster_[2]);
    p.ref("booster4", booster_[3]);
    p.read("introClip", introClip_);
    p.read("mainGameClip", mainGameClip_);
    p.ref("gameResultImage", gameResultImage_);
    p.ref("playerAvatar", playerAvatar_);
    p.ref("rivalAvatar", rivalAvatar_);
    p.ref("playerUsername", playerUsername_);
    p.ref("playerLevel", playerLevel_);
    p.ref("rivalUsername", rivalUsername_);
    p.ref("rivalLevel", rivalLevel_);
    p.ref("earnedXp", earnedXp_);
    p.ref("earnedCoin", earnedCoin_);
    p.ref("playerWinnerFlag", playerWinnerFlag_);
    p.ref("rivalWinnerFlag", rivalWinnerFlag_);
    p.ref("victoryTitle", victoryTitle_);
    p.ref("defeatTitle", defeatTitle_);
    p.ref("playAgainBtn", playAgainBtn_);
    p.ref("exitBtn", exitBtn_);
    p.ref("warningPopup", warningPopup_);
    p.ref("warningTitle", warningTitle_);
    p.ref("warningMessage", warningMessage_);
    p.ref("warningOkBtn", warningOkBtn_);
}

void GameConnectionWithBot::awake() {
    registerOperation("startGame", [this] { startGame(); });
    registerOperation("showRope", [this] { showRope(); });
    registerOperation("hideRope", [this] { hideRope(); });
    registerOperation("runPlayerHappy", [this] { runPlayerHappy(); });
    registerOperation("stopPlayerHappy", [this] { stopPlayerHappy(); });
    registerOperation("runRivalHappy", [this] { runRivalHappy(); });
    registerOperation("stopRivalHappy", [this] { stopRivalHappy(); });
    registerOperation("showConnectionAlert", [this] { showConnectionAlert(); });
}

void GameConnectionWithBot::start() {
    LocalStorage::readPlayerDataAsync([this](std::optional<LocalPlayerData> data) {
        // Without a stored profile the screen keeps its scene defaults.
        if (data) onReadPlayerDataComplete(*data);
    });
}

void GameConnectionWithBot::onReadPlayerDataComplete(const LocalPlayerData& data) {
    clickSound_ = audioOf(find("clickPlaySound"));
    winSound_ = audioOf(find("winSound"));
    looseSound_ = audioOf(find("looseSound"));
    counterSound_ = audioOf(find("timerSound"));
    mainSound_ = getComponent<engine::AudioSource>();
    if (mainSound_) {
        mainSound_->setClip(introClip_);
        mainSound_->setLoop(true);
        mainSound_->play();
    }

    blackImg_ = find("blackImg");
    setActive(blackImg_, false);

    const auto auth = LocalStorage::readAuthData();
    playerData_ = data.player;
    playerLevelValue_ = playerData_.level;
    token_ = auth ? auth->token : std::string();
    const auto heros = LocalStorage::readHerosData();
    rope_ = find("Rope");
    const auto settings = LocalStorage::readSettingData();
    hardMode_ = settings && settings->isHardMode;

    if (!backgrounds_.empty()) {
        chosenBackground_ = backgroundIndex(playerLevelValue_, random());
        if (chosenBackground_ >= static_cast<int>(backgrounds_.size())) chosenBackground_ = 0;
        if (engine::GameObject* bg = find("mainBackground")) {
            const std::string& sprite = backgrounds_[static_cast<std::size_t>(chosenBackground_)];
            if (auto* image = bg->getComponent<engine::Image>()) image->setSprite(sprite);
            if (auto* sr = bg->getComponent<engine::SpriteRenderer>()) sr->setSprite(sprite);
        }
    }

    if (engine::GameObject* music = find("GameMusicController"))
        gameMusicController_ = music->getComponent<GameMusicController>();
    if (pullBtn_) {
        pullBtn_->gameObject().setActive(false);
        pullBtn_->setInteractable(false);
    }
    if (engine::GameObject* panel = find("GameResultImage")) {
        gameResultAnimator_ = panel->getComponent<engine::Animator>();
        panel->setActive(false);
    }
    setActive(gameResultImage_, false);
    if (engine::GameObject* clock = find("countDownText"))
        countDownText_ = clock->getComponent<engine::Text>();

    if (pullBtn_) pullBtn_->onClick().add([this] { pulling(); });
    if (playAgainBtn_) playAgainBtn_->onClick().add([this] { playAgain(); });
    if (exitBtn_) exitBtn_->onClick().add([this] { exitTheGame(); });

    if (player_) playerAnimator_ = player_->getComponent<engine::Animator>();
    if (rival_) rivalAnimator_ = rival_->getComponent<engine::Animator>();

    playerHeroName_ = playerData_.heroName;
    if (gameMusicController_) gameMusicController_->setPlayerName(playerHeroName_);
    placeHero(player_, playerHeroName_, false);

    if (heros) {
        for (const Hero& hero : heros->heros) {
            if (hero.name == playerHeroName_) {
                playerStrength_ = pullStep(hero, playerData_.heroLevel);
                break;
            }
        }
    }

    setUpBot();
    setHeroFlag(rivalAnimator_, "isHappy", true);

    for (engine::Button* b : booster_) {
        if (!b) continue;
        b->gameObject().setActive(false);
        b->setInteractable(false);
    }
    hideUi();
}

void GameConnectionWithBot::setUpBot() {
    rivalHeroName_ = drawBotHero(random());
    botLevel_ = botLevelFor(playerLevelValue_);
    if (gameMusicController_) gameMusicController_->setRivalName(rivalHeroName_);
    rivalStrength_ = drawBotStrength(playerStrength_, hardMode_, random());
    placeHero(rival_, rivalHeroName_, true);
}

void GameConnectionWithBot::placeHero(engine::GameObject* hero, const std::string& key,
                                      bool botSide) {
    if (!hero || !heroIndex(key)) return;
    if (auto* animator = hero->getComponent<engine::Animator>())
        animator->setAnimationSet(key + "Animator");
    if (auto placement = heroPlacement(key)) {
        const float x = botSide ? -placement->position.x : placement->position.x;
        hero->setPosition(x, placement->position.y);
        if (placement->scale) hero->setScale(*placement->scale);
    }
}

void GameConnectionWithBot::setHeroFlag(engine::Animator* animator, const char* flag, bool value) {
    if (animator && animator->hasAnimationSet()) animator->setBool(flag, value);
}

void GameConnectionWithBot::tintHero(engine::GameObject* hero, bool extraPower) {
    if (!hero) return;
    engine::Color tint = kExtraPowerTint;
    if (!extraPower) tint = kNoTint;
    for (auto* sprite : hero->getComponentsInChildren<engine::SpriteRenderer>())
        sprite->setColor(tint);
}

// ----------------------------------------------------------------------------------------------
// Start and stop

void GameConnectionWithBot::startGame() {
    if (isGameStarted_) return;
    setActive(blackImg_, false);
    if (mainSound_) {
        mainSound_->stop();
        mainSound_->setClip(mainGameClip_);
        mainSound_->setLoop(true);
        mainSound_->play();
    }
    showUi();
    isGameStarted_ = true;
    setHeroFlag(playerAnimator_, "isHappy", false);
    setHeroFlag(rivalAnimator_, "isHappy", false);
    if (pullBtn_) pullBtn_->setInteractable(true);
    enableBoosterButtons();
    startBot();
    startMatchClock();
    showRope();
}

void GameConnectionWithBot::stopGame() {
    if (!isGameStarted_) return;
    setActive(blackImg_, true);
    if (mainSound_) mainSound_->stop();
    hideUi();
    isGameStarted_ = false;
    if (pullBtn_) pullBtn_->setInteractable(false);
    botTask_.stop();
    stopMatchClock();
    hideRope();
}

void GameConnectionWithBot::showUi() {
    for (engine::Button* b : booster_)
        if (b) b->gameObject().setActive(true);
    if (pullBtn_) pullBtn_->gameObject().setActive(true);
}

void GameConnectionWithBot::hideUi() {
    for (engine::Button* b : booster_)
        if (b) b->gameObject().setActive(false);
    if (pullBtn_) pullBtn_->gameObject().setActive(false);
}

void GameConnectionWithBot::showRope() {
    if (!rope_) return;
    rope_->setActive(true);
    if (auto* sprite = rope_->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(true);
}

void GameConnectionWithBot::hideRope() {
    if (!rope_) return;
    rope_->setActive(false);
    if (auto* sprite = rope_->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
}

void GameConnectionWithBot::runPlayerHappy() {
    setHeroFlag(playerAnimator_, "isHappy", true);
}
void GameConnectionWithBot::stopPlayerHappy() {
    setHeroFlag(playerAnimator_, "isHappy", false);
}
void GameConnectionWithBot::runRivalHappy() {
    setHeroFlag(rivalAnimator_, "isHappy", true);
}
void GameConnectionWithBot::stopRivalHappy() {
    setHeroFlag(rivalAnimator_, "isHappy", false);
}

void GameConnectionWithBot::pulling() {
    if (!isGameStarted_ || !rope_) return;
    play(audioOf(pullBtn_ ? &pullBtn_->gameObject() : nullptr));
    const float step = isExtraPowerActive_ ? 2 * playerStrength_ : playerStrength_;
    rope_->setPosition(rope_->x() + step, rope_->y());
    generateStrengthIcon(*this, "playerStrengthIcons");
}

// ----------------------------------------------------------------------------------------------
// The match clock and the bot

void GameConnectionWithBot::startMatchClock() {
    // Both sides' freeze-time timers restart the clock; a clock still running is replaced, so
    // that one clock ticks at any time and the match never runs at double speed.
    stopMatchClock();
    clockTask_ = startTask(gameCountDown(clockGeneration_));
}

void GameConnectionWithBot::stopMatchClock() {
    ++clockGeneration_;
    clockTask_.stop();
}

engine::Task GameConnectionWithBot::gameCountDown(unsigned generation) {
    if (time_ < 0) co_return;
    consultSchedule(time_);
    if (generation != clockGeneration_) co_return;
    for (;;) {
        co_await engine::wait(1.0);
        --time_;
        if (countDownText_) {
            countDownText_->setText(clockText(time_));
            if (clockIsWarning(time_)) countDownText_->setColor(kClockWarningColor);
        }
        if (rope_) lastRopePosition_ = rope_->x();
        if (time_ < 0) co_return;
        consultSchedule(time_);
        if (generation != clockGeneration_) co_return;
    }
}

void GameConnectionWithBot::consultSchedule(std::int32_t clock) {
    if (auto id = consultRivalSchedule(schedule_, clock)) activeAiBooster(*id);
}

void GameConnectionWithBot::startBot() {
    botTask_ = startTask(botAI());
}

engine::Task GameConnectionWithBot::botAI() {
    while (time_ >= 0) {
        co_await engine::wait(drawBotPause(random()));
        if (!rope_) continue;
        const float step = AIisExtraPowerActive_ ? 2 * rivalStrength_ : rivalStrength_;
        rope_->setPosition(rope_->x() - step, rope_->y());
        generateStrengthIcon(*this, "rivalStrengthIcons");
    }
}

// ----------------------------------------------------------------------------------------------
// Every frame

void GameConnectionWithBot::update() {
    stepFrame();
    cleanUpBoosters();
}

void GameConnectionWithBot::stepFrame() {
    const bool animated = playerAnimator_ && playerAnimator_->hasAnimationSet() && rivalAnimator_ &&
                          rivalAnimator_->hasAnimationSet();
    if (isGameStarted_ && rope_ && animated) {
        const double x = rope_->x();
        const bool towardsPlayer = lastRopePosition_ < x;
        playerAnimator_->setBool("isPulling", towardsPlayer);
        playerAnimator_->setBool("isPushing", !towardsPlayer);
        rivalAnimator_->setBool("isPulling", !towardsPlayer);
        rivalAnimator_->setBool("isPushing", towardsPlayer);
        if (x > kEndLine || x < -kEndLine) {
            stopMatchClock();
            botTask_.stop();
            finishOnce();
        }
    }
    if (time_ <= 0) {
        --time_;
        stopMatchClock();
        botTask_.stop();
        finishOnce();
    }
}

void GameConnectionWithBot::finishOnce() {
    if (isMatchFinished_) return;
    matchFinished();
    isMatchFinished_ = true;
}

// ----------------------------------------------------------------------------------------------
// Boosters

void GameConnectionWithBot::enableBoosterButtons() {
    for (engine::Button* b : booster_)
        if (b) b->gameObject().setActive(true);
    const auto& brought = LocalTempBattleData::Boosters();
    if (!brought || brought->empty()) return;
    for (const PlannedAnswer& p : planRivalAnswers(schedule_, *brought, random()))
        engine::logInfo("ACTIVE:AI" + std::to_string(p.clockValue));
    for (std::int32_t id : *brought) {
        if (id < 0 || id > 3) continue;
        engine::Button* button = booster_[id];
        // One handler per button even when the id was brought twice: a tap uses the booster
        // once, never twice over.
        if (!button || boosterEnabled_[id]) continue;
        boosterEnabled_[id] = true;
        button->setInteractable(true);
        button->onClick().add([this, id] { activeBooster(id); });
    }
}

void GameConnectionWithBot::activeBooster(std::int32_t id) {
    if (id < 0 || id > 3) return;
    if (engine::Button* button = booster_[id]) {
        play(button->getComponent<engine::AudioSource>());
        button->setInteractable(false);
    }
    switch (id) {
        case kExtraPower:
            playerBoosterTask_[id] = startTask(playerBoosterTimer(id));
            isExtraPowerActive_ = true;
            tintHero(player_, true);
            break;
        case kFreezePulling:
            botTask_.stop();
            playerBoosterTask_[id] = startTask(playerBoosterTimer(id));
            break;
        case kReverseTime:
            setActive(reverseTimeImage_, true);
            playerBoosterTask_[id] = startTask(playerBoosterTimer(id));
            time_ -= 5;
            break;
        case kFreezeTime:
            setActive(freezeTimeImage_, true);
            stopMatchClock();
            playerBoosterTask_[id] = startTask(playerBoosterTimer(id));
            break;
    }
}

engine::Task GameConnectionWithBot::playerBoosterTimer(std::int32_t id) {
    std::int32_t& counter = playerCounter_[id];
    while (counter >= 0) {
        co_await engine::wait(1.0);
        --counter;
        if (counter != 1) continue;
        if (id == kFreezePulling) startBot();
        if (id == kFreezeTime) startMatchClock();
    }
}

void GameConnectionWithBot::cleanUpBoosters() {
    if (playerCounter_[kFreezePulling] == -1) playerBoosterTask_[kFreezePulling].stop();
    if (playerCounter_[kReverseTime] < 0) {
        playerBoosterTask_[kReverseTime].stop();
        setActive(reverseTimeImage_, false);
    }
    if (playerCounter_[kFreezeTime] == -1) setActive(freezeTimeImage_, false);
    if (playerCounter_[kExtraPower] == -1) {
        isExtraPowerActive_ = false;
        playerBoosterTask_[kExtraPower].stop();
        tintHero(player_, false);
    }
}

void GameConnectionWithBot::activeAiBooster(std::int32_t id) {
    switch (id) {
        case kExtraPower:
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            AIisExtraPowerActive_ = true;
            tintHero(rival_, true);
            break;
        case kFreezePulling:
            setPullButtonFace(false);
            if (pullBtn_) pullBtn_->setInteractable(false);
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            break;
        case kReverseTime:
            setActive(reverseTimeImage_, true);
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            time_ -= 5;
            break;
        case kFreezeTime:
            setActive(freezeTimeImage_, true);
            stopMatchClock();
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            break;
        default:
            break;
    }
}

engine::Task GameConnectionWithBot::aiBoosterTimer(std::int32_t id) {
    std::int32_t& counter = aiCounter_[id];
    while (counter >= 0) {
        co_await engine::wait(1.0);
        --counter;
        if (id == kFreezePulling || id == kFreezeTime) engine::logInfo(std::to_string(counter));
        if (counter != 1) continue;
        switch (id) {
            case kExtraPower:
                AIisExtraPowerActive_ = false;
                tintHero(rival_, false);
                break;
            case kFreezePulling:
                setPullButtonFace(true);
                if (pullBtn_) pullBtn_->setInteractable(true);
                break;
            case kReverseTime:
                setActive(reverseTimeImage_, false);
                break;
            case kFreezeTime:
                setActive(freezeTimeImage_, false);
                startMatchClock();
                break;
        }
        co_return;
    }
}

void GameConnectionWithBot::setPullButtonFace(bool active) {
    if (!pullBtn_) return;
    if (auto* image = pullBtn_->getComponent<engine::Image>())
        image->setSprite(active ? pullBtnActive_ : pullBtnDisActive_);
}

// ----------------------------------------------------------------------------------------------
// The result

void GameConnectionWithBot::matchFinished() {
    stopGame();
    fillResultPanel();
    const MatchOutcome outcome = matchOutcome(rope_ ? rope_->x() : 0.0f);
    if (outcome.playerFlag) setActive(playerWinnerFlag_, *outcome.playerFlag);
    setActive(rivalWinnerFlag_, outcome.rivalFlag);
    setActive(victoryTitle_, outcome.victoryTitle);
    if (outcome.defeatTitle) setActive(defeatTitle_, *outcome.defeatTitle);
    play(outcome.winSound ? winSound_ : looseSound_);
    setActive(gameResultImage_, true);
    if (gameResultAnimator_) {
        gameResultAnimator_->gameObject().setActive(true);
        gameResultAnimator_->setBool("isResult", true);
    }
    sendResult(outcome.winStatus);
}

void GameConnectionWithBot::fillResultPanel() {
    if (auto index = heroIndex(playerHeroName_);
        index && playerAvatar_ && *index < static_cast<int>(avatars_.size()))
        playerAvatar_->setSprite(avatars_[static_cast<std::size_t>(*index)]);
    if (auto index = heroIndex(rivalHeroName_);
        index && rivalAvatar_ && *index < static_cast<int>(avatars_.size()))
        rivalAvatar_->setSprite(avatars_[static_cast<std::size_t>(*index)]);
    if (playerUsername_) {
        if (characterCount(playerData_.username) > 9) playerUsername_->setFontSize(25);
        playerUsername_->setText(playerData_.username);
    }
    if (playerLevel_) playerLevel_->setText(std::to_string(playerData_.level));
    if (rivalUsername_) rivalUsername_->setText("Bot");
    if (rivalLevel_) rivalLevel_->setText(std::to_string(botLevel_));
}

void GameConnectionWithBot::sendResult(std::int32_t winStatus) {
    if (resultSent_) return;
    resultSent_ = true;
    GameResultData body{LocalTempBattleData::BattleId().value_or(""), winStatus};
    std::weak_ptr<bool> alive = alive_;
    WebApi::post<MatchFinishedResponse>(
        endpoints::kGameEnded, body,
        [this, alive](MatchFinishedResponse reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                return;
            }
            // A player who left before the answer came still gets the rewards; only the
            // counters, which belong to the closed panel, are skipped.
            onResult(reply, alive.expired() ? nullptr : this);
        },
        [](WebApiError error) { engine::logError(error.message); }, kRetryThreeTimes);
}

void GameConnectionWithBot::onResult(const MatchFinishedResponse& reply,
                                     GameConnectionWithBot* openScreen) {
    if (reply.newLevel != -1) {
        PlayerRewarsPopup::IsShown() = true;
        PlayerRewarsPopup::NewLevel() = reply.newLevel;
        for (const auto& hero : reply.newHeros)
            PlayerRewarsPopup::NewHeros().push_back(hero);
    }
    if (openScreen) {
        openScreen->earnedXpValue_ = reply.earnedXp;
        openScreen->earnedCoinValue_ = reply.earnedCoin;
        openScreen->timer();
    }
    LocalStorage::savePlayerData([] {}, reply.player);
    LocalTempBattleData::ClearData();
}

void GameConnectionWithBot::timer() {
    startTask(xpTimer(earnedXpValue_));
    startTask(coinTimer(earnedCoinValue_));
}

engine::Task GameConnectionWithBot::xpTimer(std::int32_t amount) {
    while (std::abs(amount) > std::abs(xpTime_)) {
        co_await engine::wait(0.1);
        xpTime_ += amount < 0 ? -1 : 1;
        if (earnedXp_) earnedXp_->setText(std::to_string(xpTime_));
        play(counterSound_);
    }
}

engine::Task GameConnectionWithBot::coinTimer(std::int32_t amount) {
    while (std::abs(amount) > std::abs(coinTime_)) {
        co_await engine::wait(0.04);
        coinTime_ += amount < 0 ? -1 : 1;
        play(counterSound_);
        if (earnedCoin_) earnedCoin_->setText(std::to_string(coinTime_));
    }
}

void GameConnectionWithBot::playAgain() {
    PlayerBattleStatus::IsPlayAgain() = true;
    play(clickSound_);
    if (gameResultAnimator_) gameResultAnimator_->setBool("isPlayAgainBot", true);
}

void GameConnectionWithBot::exitTheGame() {
    play(clickSound_);
    if (gameResultAnimator_) gameResultAnimator_->setBool("isExit", true);
}

void GameConnectionWithBot::showConnectionAlert() {
    stopGame();
    setActive(warningPopup_, true);
    if (warningTitle_) warningTitle_->setText("Connection Lost!");
    if (warningMessage_)
        warningMessage_->setText("Please check your Internet connection and reconnect");
    if (warningOkBtn_) warningOkBtn_->onClick().add([this] { warningOkBtnClick(); });
}

void GameConnectionWithBot::warningOkBtnClick() {
    setActive(warningPopup_, false);
    LocalTempBattleData::ClearData();
    if (SceneController* nav = SceneController::Instance()) {
        if (engine::AudioSource* music = nav->getAudioSource()) music->play();
        nav->loadMainScene();
    }
}

void GameConnectionWithBot::onDestroy() {
    alive_.reset();
}

void GameConnectionWithBot::play(engine::AudioSource* source) {
    if (source) source->play();
}

}  // namespace game
