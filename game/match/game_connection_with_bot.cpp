/*
 * Runs a match against the device's bot from the stored profile to the reported result. Opening
 * the screen reads the profile, works out the player's pull step and draws a bot to suit;
 * startGame() then sets the bot, the clock and the boosters going. Player and bot move the same
 * rope in opposite directions, and the clock's seconds set off the rival's planned boosters. When
 * the referee ends the match, everything is stopped, the rope's position decides the outcome, and
 * the result is posted. The answer may come after the screen has gone, so storing it doesn't
 * depend on the screen.
 */
#include "game/match/game_connection_with_bot.h"

#include <cmath>
#include <cstdlib>

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/log.h"
#include "game/match/bot_opponent.h"
#include "game/match/game_music_controller.h"
#include "game/match/match_outcome.h"
#include "game/match/scenery/strength_icon.h"
#include "game/rules/heroes.h"
#include "game/rules/match_rules.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game {

namespace {

using rules::kExtraPower, rules::kFreezePulling, rules::kReverseTime, rules::kFreezeTime;
constexpr int kBotBoosterSeconds = 4;

}  // namespace

// ----------------------------------------------------------------------------------------------
// Opening the screen

void GameConnectionWithBot::readProperties(const engine::Properties& p) {
    stage_.readProperties(p);
}

void GameConnectionWithBot::awake() {
    registerOperation("startGame", [this] { startGame(); });
    stage_.registerOperations(*this);
    registerOperation("showConnectionAlert", [this] { showConnectionAlert(); });
    // The clock drives two things: its seconds look up the rival's booster plan, and its ticks are
    // marked for the referee, which update() asks each frame whether the match is over.
    clock_.onSecond([this](std::int32_t seconds) { consultSchedule(seconds); });
    clock_.onTick([this] { referee_.markTick(); });
    // The boosters stop and restart the bot and the clock through these callbacks, so both keep
    // this component as the owner of their tasks.
    boosters_.setMatch({.stopBot = [this] { bot_.stop(); },
                        .startBot = [this] { bot_.start(*this); },
                        .stopClock = [this] { clock_.stop(); },
                        .startClock = [this] { clock_.start(*this); },
                        .reverseTime = [this] { clock_.takeOff(rules::kReverseTimeSeconds); }});
}

void GameConnectionWithBot::start() {
    // The answer comes through a callback. Until it has set hasProfile_, startGame() refuses to
    // run, so a match can't begin without a player, a hero and a bot.
    LocalStorage::readPlayerDataAsync([this](std::optional<LocalPlayerData> data) {
        if (data) {
            onReadPlayerDataComplete(*data);
            return;
        }
        // Without a profile there is nobody to play for and no battle to report: no match
        // starts and the player goes back to the menu.
        engine::logWarning("no stored profile: no bot match, back to the main menu");
        if (SceneController* nav = SceneController::Instance()) {
            if (engine::AudioSource* music = nav->getAudioSource()) music->play();
            nav->loadMainScene();
        }
    });
}

void GameConnectionWithBot::onReadPlayerDataComplete(const LocalPlayerData& data) {
    hasProfile_ = true;
    stage_.setUp(*this);

    const auto auth = LocalStorage::readAuthData();
    playerData_ = data.player;
    playerLevelValue_ = playerData_.level;
    token_ = auth ? auth->token : std::string();
    const auto heros = LocalStorage::readHerosData();
    const auto settings = LocalStorage::readSettingData();
    // Without stored settings the match is played in normal mode.
    hardMode_ = settings && settings->isHardMode;
    stage_.chooseBackground(*this, playerLevelValue_);

    if (engine::Button* pull = stage_.pullButton()) pull->onClick().add([this] { pulling(); });
    if (engine::Button* again = stage_.playAgainButton())
        again->onClick().add([this] { playAgain(); });
    if (engine::Button* exit = stage_.exitButton()) exit->onClick().add([this] { exitTheGame(); });

    playerHeroName_ = playerData_.heroName;
    if (GameMusicController* music = stage_.music()) music->setPlayerName(playerHeroName_);
    stage_.placeHero(MatchSide::Player, playerHeroName_);

    if (heros) {
        for (const Hero& hero : heros->heros) {
            // The first hero with the player's hero name gives the pull step. When the list is
            // missing or holds no such name, playerStrength_ keeps the value it had.
            if (hero.name == playerHeroName_) {
                playerStrength_ = static_cast<float>(rules::pullStep(rules::heroStrength(
                    hero.strength, hero.upgradeStrength, playerData_.heroLevel)));
                break;
            }
        }
    }

    // Has to follow the strength and hard mode above, since the bot's step is drawn from both.
    setUpBot();
    stage_.setHeroFlag(MatchSide::Rival, "isHappy", true);
    stage_.hideBoosterButtons();
    hideUi();
}

void GameConnectionWithBot::setUpBot() {
    rivalHeroName_ = drawBotHero(random());
    botLevel_ = botLevelFor(playerLevelValue_);
    if (GameMusicController* music = stage_.music()) music->setRivalName(rivalHeroName_);
    rivalStrength_ = drawBotStrength(playerStrength_, hardMode_, random());
    // The step is fixed here for the whole match; extra power is a separate flag that the puller
    // applies to each pull.
    bot_.setStep(rivalStrength_);
    stage_.placeHero(MatchSide::Rival, rivalHeroName_);
}

// ----------------------------------------------------------------------------------------------
// Start and stop

void GameConnectionWithBot::startGame() {
    // Repeated calls are ignored, as a second start would run the set-up again in mid-match.
    if (isGameStarted_ || !hasProfile_) return;
    stage_.setDim(false);
    stage_.stopMusic();
    stage_.playMatchMusic();
    showUi();
    isGameStarted_ = true;
    stage_.setHeroFlag(MatchSide::Player, "isHappy", false);
    stage_.setHeroFlag(MatchSide::Rival, "isHappy", false);
    stage_.setPullButtonActive(true);
    // Plans the rival's boosters before the clock starts, so the schedule is ready when the clock
    // reports its first second.
    enableBoosterButtons();
    bot_.start(*this);
    clock_.start(*this);
    stage_.showRope();
}

void GameConnectionWithBot::stopGame() {
    // Lets the end of the match and the connection alert both call this: whichever comes second
    // finds the match stopped and changes nothing.
    if (!isGameStarted_) return;
    stage_.setDim(true);
    stage_.stopMusic();
    hideUi();
    isGameStarted_ = false;
    stage_.setPullButtonActive(false);
    bot_.stop();
    clock_.stop();
    // No booster of either side may start the bot or the clock again behind the result.
    boosters_.stop();
    for (engine::TaskHandle& task : aiBoosterTask_)
        task.stop();
    stage_.hideRope();
}

void GameConnectionWithBot::showUi() {
    stage_.showUi();
}
void GameConnectionWithBot::hideUi() {
    stage_.hideUi();
}

void GameConnectionWithBot::pulling() {
    engine::GameObject* rope = stage_.rope();
    // The flag drops presses outside a running match, including one that comes after stopGame().
    if (!isGameStarted_ || !rope) return;
    stage_.playPullSound();
    const float step = boosters_.pullStep(playerStrength_);
    // The player adds to x and the bot subtracts from it: from 0, one player pull of 0.02 and one
    // bot pull of 0.03 leave the rope at -0.01.
    rope->setPosition(rope->x() + step, rope->y());
    generateStrengthIcon(*this, "playerStrengthIcons");
}

// ----------------------------------------------------------------------------------------------
// The match clock and the bot

void GameConnectionWithBot::consultSchedule(std::int32_t clock) {
    if (auto id = consultRivalSchedule(schedule_, clock)) activeAiBooster(*id);
}

// ----------------------------------------------------------------------------------------------
// Every frame

void GameConnectionWithBot::update() {
    // matchFinished() clears isGameStarted_ through stopGame(), so the referee is told on the next
    // frame that no match is running.
    if (referee_.watch(isGameStarted_)) matchFinished();
    boosters_.cleanUp();
}

// ----------------------------------------------------------------------------------------------
// Boosters

void GameConnectionWithBot::enableBoosterButtons() {
    stage_.showUi();
    const auto& brought = LocalTempBattleData::Boosters();
    // A player who brought no boosters also meets a rival without any, because the rival's plan is
    // made from the player's list.
    if (!brought || brought->empty()) return;
    for (const PlannedAnswer& p : planRivalAnswers(schedule_, *brought, random()))
        engine::logInfo("ACTIVE:AI" + std::to_string(p.clockValue));
    for (std::int32_t id : *brought) {
        // The id indexes boosterEnabled_, so anything outside 0 to 3 is dropped first. A list of
        // 1, 1, 7 enables button 1, skips the second 1 once the button is on, and ignores 7.
        if (id < 0 || id > 3) continue;
        // One handler per button even when the id was brought twice: a tap uses the booster
        // once, never twice over.
        if (boosterEnabled_[id]) continue;
        boosterEnabled_[id] = stage_.enableBoosterButton(id, [this, id] { activeBooster(id); });
    }
}

void GameConnectionWithBot::activeBooster(std::int32_t id) {
    boosters_.use(*this, id);
}

// Puts a rival booster's effect in place and starts the timer that takes it back. The switch in
// aiBoosterTimer() has to undo what is done here, so a change to one case needs the matching
// change there.
void GameConnectionWithBot::activeAiBooster(std::int32_t id) {
    switch (id) {
        case kExtraPower:
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            bot_.setExtraPower(true);
            stage_.tintHero(MatchSide::Rival, true);
            break;
        case kFreezePulling:
            stage_.setPullButtonFace(false);
            // This booster works against the player: the pull button goes off until the timer
            // turns it on again, while the bot keeps pulling.
            stage_.setPullButtonActive(false);
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            break;
        case kReverseTime:
            stage_.setReverseMark(true);
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            clock_.takeOff(rules::kReverseTimeSeconds);
            break;
        case kFreezeTime:
            stage_.setFreezeMark(true);
            // Only the clock stands still; bot and player go on pulling during the freeze.
            clock_.stop();
            aiBoosterTask_[id] = startTask(aiBoosterTimer(id));
            break;
        default:
            break;
    }
}

// A bot's booster lasts four seconds, counted from its own use: the shared counter only
// feeds the log, so a booster can never outlive its time whatever the counter held before.
engine::Task GameConnectionWithBot::aiBoosterTimer(std::int32_t id) {
    std::int32_t& counter = aiCounter_[id];
    for (int second = 0; second < kBotBoosterSeconds; ++second) {
        // stopGame() stops this task, so a match that ends during the wait never reaches the
        // switch below, which could turn the pull button or the clock on again behind the result.
        co_await engine::wait(1.0);
        --counter;
        if (id == kFreezePulling || id == kFreezeTime) engine::logInfo(std::to_string(counter));
    }
    switch (id) {
        case kExtraPower:
            bot_.setExtraPower(false);
            stage_.tintHero(MatchSide::Rival, false);
            break;
        case kFreezePulling:
            stage_.setPullButtonFace(true);
            stage_.setPullButtonActive(true);
            break;
        case kReverseTime:
            // Only the mark goes away; the seconds taken off the clock stay off.
            stage_.setReverseMark(false);
            break;
        case kFreezeTime:
            stage_.setFreezeMark(false);
            clock_.start(*this);
            break;
    }
}

// ----------------------------------------------------------------------------------------------
// The result

void GameConnectionWithBot::matchFinished() {
    // Stopping comes first, so that neither the bot nor a late press can move the rope between the
    // end of the match and the reading of its position. A missing rope counts as position 0.
    stopGame();
    fillResultPanel();
    const MatchOutcome outcome = matchOutcome(stage_.rope() ? stage_.rope()->x() : 0.0f);
    stage_.showOutcome(outcome);
    stage_.showResultPanel();
    sendResult(outcome.winStatus);
}

void GameConnectionWithBot::fillResultPanel() {
    stage_.fillResultSides({playerHeroName_, playerData_.username,
                            std::to_string(playerData_.level), rivalHeroName_, "Bot",
                            std::to_string(botLevel_)});
}

void GameConnectionWithBot::sendResult(std::int32_t winStatus) {
    // One report per screen, however often the end of the match is reached.
    if (resultSent_) return;
    resultSent_ = true;
    // Notes the battle and the stored profile as they are at sending. The answer is compared with
    // both later, to tell whether something else has changed them in the meantime.
    ReportedBattle reported{LocalTempBattleData::BattleId().value_or(""),
                            LocalStorage::readPlayerData()};
    GameResultData body{reported.battleId, winStatus};
    // The weak pointer tells the callback whether the screen still exists. Once it has expired,
    // onResult() gets a null screen, so code there may reach this object's members only through
    // openScreen.
    std::weak_ptr<bool> alive = alive_;
    WebApi::post<MatchFinishedResponse>(
        endpoints::kGameEnded, body,
        [this, alive, reported](MatchFinishedResponse reply) {
            // A refused result leaves the stored profile and the battle data as they are.
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                return;
            }
            // A player who left before the answer came still gets the rewards; only the
            // counters, which belong to the closed panel, are skipped.
            onResult(reply, reported, alive.expired() ? nullptr : this);
        },
        [](WebApiError error) { engine::logError(error.detail); }, kRetryThreeTimes);
}

void GameConnectionWithBot::onResult(const MatchFinishedResponse& reply,
                                     const ReportedBattle& reported,
                                     GameConnectionWithBot* openScreen) {
    // A newLevel of -1 means no level was gained, and the reward popup's data stays untouched.
    // Otherwise the new heroes are added to those already in the list, not put in their place.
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
    storeAnsweredProfile(reply.player, reported);
    // A late answer must not wipe the battle that a replay has opened since.
    if (LocalTempBattleData::BattleId() == reported.battleId) LocalTempBattleData::ClearData();
}

void GameConnectionWithBot::storeAnsweredProfile(const Player& answered,
                                                 const ReportedBattle& reported) {
    const auto stored = LocalStorage::readPlayerData();
    // A profile cleared while the answer travelled stays cleared; saving the answer would bring it
    // back.
    if (!stored) {
        engine::logWarning("match result came after the profile was cleared; not stored");
        return;
    }
    // The answer is stored directly only if the profile is still the one noted at sending. With
    // 100 coins then and now, an answer of 150 is saved; if the stored coins have become 60
    // meanwhile, saving 150 would lose that change, so the profile is fetched instead. The fetch
    // also runs when no profile could be read at sending.
    if (reported.storedProfile && stored->player == reported.storedProfile->player) {
        if (!LocalStorage::savePlayerData({}, answered))
            engine::logError("match result not stored; the menu shows the old profile");
        return;
    }
    // Another screen (or a later match) stored a newer profile while this answer travelled:
    // the answer's profile is older than that one, and the server's current one holds both.
    WebApi::get<ProfileResponse>(
        endpoints::kProfile,
        [](ProfileResponse fresh) {
            if (!fresh.ok()) {
                engine::logWarning(fresh.message);
                return;
            }
            // Looks for a stored profile once more, because it may have been cleared during this
            // second request too.
            if (LocalStorage::readPlayerData() && !LocalStorage::savePlayerData({}, fresh.player))
                engine::logError("refreshed profile not stored");
        },
        [](WebApiError error) { engine::logError(error.detail); });
}

void GameConnectionWithBot::timer() {
    stage_.startCounters(*this, earnedXpValue_, earnedCoinValue_, CounterPace{});
}

void GameConnectionWithBot::playAgain() {
    // Sets the flags for a replay and starts nothing itself; the panel flag tells this choice from
    // leaving through exitTheGame().
    PlayerBattleStatus::IsPlayAgain() = true;
    stage_.playClick();
    stage_.setPanelFlag("isPlayAgainBot");
}

void GameConnectionWithBot::exitTheGame() {
    stage_.playClick();
    stage_.setPanelFlag("isExit");
}

void GameConnectionWithBot::showConnectionAlert() {
    // Stops the match without going through matchFinished(), so a match broken off here shows no
    // outcome and sends no result.
    stopGame();
    stage_.showWarning("Connection Lost!", "Please check your Internet connection and reconnect",
                       [this] { warningOkBtnClick(); });
}

void GameConnectionWithBot::warningOkBtnClick() {
    stage_.hideWarning();
    // Drops the battle before leaving, so its id and boosters aren't there for the next match to
    // pick up.
    LocalTempBattleData::ClearData();
    if (SceneController* nav = SceneController::Instance()) {
        if (engine::AudioSource* music = nav->getAudioSource()) music->play();
        nav->loadMainScene();
    }
}

void GameConnectionWithBot::onDestroy() {
    // Releases the shared flag, so the weak pointers held by requests still under way expire and
    // their answers are handled without this screen.
    alive_.reset();
}

}  // namespace game
