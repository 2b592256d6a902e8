/*
 * Runs a scripted lesson and then a short local match, both from one component. The update step
 * feeds taps and key presses to a numbered script; in state 1 the pull button takes over, counts
 * its taps down and hands the script back. State 8 brings up the fader, and the match then opens
 * in two calls, softStartGame before startGame, because the second returns unless the first has
 * run. From there each update asks the referee whether the match is over, and matchFinished stops
 * the bot, clock and boosters and fills the result panel.
 */
#include "game/match/training/game_training_controller.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/button.h"
#include "engine/input.h"
#include "engine/properties.h"
#include "game/furniture/speech_bubble.h"
#include "game/match/game_music_controller.h"
#include "game/match/scenery/strength_icon.h"
#include "game/rules/match_rules.h"
#include "game/screens/account/account_controller.h"
#include "game/state/navigation/scene_controller.h"

namespace game {

namespace {

// Fixed for the training: the player's reward counters run to these.
constexpr std::int32_t kTrainingXp = 20, kTrainingCoin = 250;

constexpr const char* kWelcome = "Welcome to Quorvi game\n I'm here to help you beat your rival";
constexpr const char* kHowTo =
    "Okey. in this game All you need to do is \n Tap on PULL button to pull the rival";
constexpr const char* kTapFive = "Tap on Pull Button 5 Times";
constexpr const char* kAwesome = "Awesome!\nWe have 4 Booster Items to beat your rival faster";
constexpr const char* kStart = "Now let's start the game";
constexpr const char* kYourHero = "Your hero is on the right on the screen";

}  // namespace

void GameTrainingController::readProperties(const engine::Properties& p) {
    stage_.readProperties(p);
    p.ref("blackImg", blackImg_);
    p.ref("faderGameImg", faderGameImg_);
    p.ref("pullPointer", pullPointer_);
    p.ref("generalSpeech", generalSpeech_);
    p.ref("booster1Speech", boosterSpeech_[0]);
    p.ref("booster2Speech", boosterSpeech_[1]);
    p.ref("booster3Speech", boosterSpeech_[2]);
    p.ref("booster4Speech", boosterSpeech_[3]);
}

void GameTrainingController::awake() {
    registerOperation("timer", [this] { timer(); });
    registerOperation("runPlayerIdle", [this] { runPlayerIdle(); });
    registerOperation("runRivalIdle", [this] { runRivalIdle(); });
    registerOperation("showRope", [this] { showRope(); });
    registerOperation("hideRope", [this] { hideRope(); });
    // The tick is only marked here and judged by the referee in update, so the match ends from the
    // update step and not from inside the clock's callback.
    clock_.onTick([this] { referee_.markTick(); });
    bot_.setStep(rivalStrength_);
    boosters_.setMatch({.stopBot = [this] { bot_.stop(); },
                        .startBot = [this] { bot_.start(*this); },
                        .stopClock = [this] { clock_.stop(); },
                        .startClock = [this] { clock_.start(*this); },
                        .reverseTime = [this] { clock_.takeOff(rules::kReverseTimeSeconds); }});
}

// ----------------------------------------------------------------------------------------------
// Opening: both heroes happy, the buttons shown but asleep, the dim and the first speech.

void GameTrainingController::start() {
    sceneController_ = SceneController::Instance();
    stage_.setUp(*this);
    timeBg_ = find("timeBg");
    hideRope();
    if (engine::Button* pull = stage_.pullButton()) pull->onClick().replace([this] { pulling(); });
    if (engine::Button* done = stage_.exitButton())
        done->onClick().replace([this] { exitTheGame(); });

    if (GameMusicController* music = stage_.music()) {
        music->setPlayerName(playerHeroName_);
        music->setRivalName(rivalHeroName_);
    }
    stage_.placeHero(MatchSide::Player, playerHeroName_);
    stage_.setHeroFlag(MatchSide::Player, "isHappy", true);
    stage_.placeHero(MatchSide::Rival, rivalHeroName_);
    stage_.setHeroFlag(MatchSide::Rival, "isHappy", true);

    // The speeches point at the buttons, so they are on view, though asleep.
    stage_.showUi();
    stage_.disableAllButtons();
    show(pullPointer_, false);
    for (engine::GameObject* speech : boosterSpeech_)
        show(speech, false);
    show(faderGameImg_, false);
    show(blackImg_, true);
    if (generalSpeech_) generalSpeech_->say(kWelcome);
}

// ----------------------------------------------------------------------------------------------
// The script

void GameTrainingController::update() {
    speechStep();
    if (referee_.watch(isGameStarted_)) matchFinished();
    boosters_.cleanUp();
}

// One press moves the script one step, and the state number says what is on view now. States 1 and
// 9 are not left from here: pulling() ends the first, and the second has no case, so presses
// during the match do nothing to the script.
void GameTrainingController::speechStep() {
    const engine::Input& in = input();
    const bool pressed = in.pointerPressed() || in.keyPressed(engine::Key::Space) ||
                         in.keyPressed(engine::Key::Enter);
    // This test stands before the one for a press, so the flag lasts for one step at most, even if
    // that step sees no press, and cannot swallow a later tap.
    if (speechMovedByTap_) {
        speechMovedByTap_ = false;
        return;
    }
    if (!pressed) return;
    switch (speechState_) {
        case 0:
            renewBubble(kHowTo);
            speechState_ = 1;
            break;
        // The state stays at 1 here, so another press before the first pull tap says the same line
        // again; the fifth pull tap is what sets state 2.
        case 1:
            // From the first pull tap on, only the taps move the script.
            if (isTapingOnPull_) break;
            renewBubble(kTapFive);
            // The button to tap wakes up, and a hand points at it.
            stage_.setPullButtonActive(true);
            show(pullPointer_, true);
            break;
        case 2:
            show(boosterSpeech_[0], true);
            speechSound();
            speechState_ = 3;
            break;
        // The speech on view has index state - 3: state 3 swaps index 0 for 1, state 4 swaps 1 for
        // 2, and state 5 swaps 2 for 3. The state then reaches 6, which takes down index 3, so the
        // index stays within the four entries.
        case 3:
        case 4:
        case 5:
            show(boosterSpeech_[speechState_ - 3], false);
            show(boosterSpeech_[speechState_ - 2], true);
            speechSound();
            ++speechState_;
            break;
        case 6:
            show(boosterSpeech_[3], false);
            renewBubble(kStart);
            speechState_ = 7;
            break;
        case 7:
            renewBubble(kYourHero);
            speechState_ = 8;
            break;
        case 8:
            show(faderGameImg_, true);
            show(blackImg_, false);
            if (generalSpeech_) generalSpeech_->hide();
            hideUi();
            stage_.stopMusic();
            if (GameMusicController* music = stage_.music()) music->mainLoadingSound();
            speechState_ = 9;
            break;
        default:
            break;
    }
}

void GameTrainingController::renewBubble(const std::string& text) {
    if (!generalSpeech_) return;
    generalSpeech_->hide();
    speechSound();
    generalSpeech_->say(text);
}

void GameTrainingController::speechSound() {
    if (GameMusicController* music = stage_.music()) music->generalSpeechSound();
}

void GameTrainingController::show(engine::GameObject* object, bool shown) {
    if (object) object->setActive(shown);
}

// The pull button's handler for both the lesson and the match. Before the match a tap counts down
// the lesson and leaves the rope alone; during it a tap moves the rope. After the match
// isGameStarted_ is false again, but the script is well past state 1, so a late tap ends at the
// lesson's first check.
void GameTrainingController::pulling() {
    if (!isGameStarted_) {
        // The five taps of the lesson: the rope does not move.
        if (speechState_ != 1 || tapCount_ <= 0) return;
        isTapingOnPull_ = true;
        stage_.playPullSound();
        // The count starts at 5, so the first tap leaves 4 and the bubble asks for 4; the fourth
        // leaves 1, and the fifth leaves 0 and falls through to the end of the lesson.
        --tapCount_;
        if (tapCount_ > 0) {
            if (generalSpeech_)
                generalSpeech_->say("Tap on Pull Button " + std::to_string(tapCount_) + " Times");
            return;
        }
        tapCount_ = 1;
        renewBubble(kAwesome);
        stage_.setPullButtonActive(false);
        show(pullPointer_, false);
        speechState_ = 2;
        speechMovedByTap_ = true;
        return;
    }
    engine::GameObject* rope = stage_.rope();
    if (!rope) return;
    stage_.playPullSound();
    // Plus x is the player's way, and matchFinished reads the sign of the same value to name the
    // winner.
    rope->setPosition(rope->x() + boosters_.pullStep(playerStrength_), rope->y());
    generateStrengthIcon(*this, "playerStrengthIcons");
}

// ----------------------------------------------------------------------------------------------
// The match

void GameTrainingController::softStartGame() {
    // stopGame clears isGameStarted_, so that flag alone would let a finished match start again;
    // the referee's verdict rules this out.
    if (isGameStarted_ || isMatchFinished()) return;
    isGameStarted_ = true;
    runPlayerIdle();
    runRivalIdle();
    bot_.start(*this);
    showRope();
}

// The second half of the opening: it needs softStartGame to have run, and it returns if the match
// has ended in between. The clock starts last, once the buttons answer, so the player loses no
// time to the set-up.
void GameTrainingController::startGame() {
    if (!isGameStarted_ || isMatchFinished()) return;
    setCameraShowtime(false);
    showUi();
    if (GameMusicController* music = stage_.music()) music->mainMusicSound();
    stage_.setPullButtonActive(true);
    // The handler takes id by value, since it runs long after the loop variable is gone.
    for (std::int32_t id = 0; id < 4; ++id)
        stage_.enableBoosterButton(id, [this, id] { activeBooster(id); });
    clock_.start(*this);
}

void GameTrainingController::stopGame() {
    stage_.setDim(true);
    if (GameMusicController* music = stage_.music()) {
        music->endMatchSound();
        music->stopMainMusicSound();
    }
    isGameStarted_ = false;
    hideRope();
    hideUi();
    stage_.disableAllButtons();
    bot_.stop();
    clock_.stop();
    boosters_.stop();
}

void GameTrainingController::setCameraShowtime(bool on) {
    if (auto* camera = findComponent<engine::Animator>("Main Camera"))
        camera->setBool("showtime", on);
}

void GameTrainingController::showRope() {
    stage_.showRope();
}
void GameTrainingController::hideRope() {
    stage_.hideRope();
}
void GameTrainingController::showUi() {
    stage_.showUi();
    show(timeBg_, true);
}
void GameTrainingController::hideUi() {
    stage_.hideUi();
    show(timeBg_, false);
}
void GameTrainingController::runPlayerIdle() {
    stage_.setHeroFlag(MatchSide::Player, "isHappy", false);
}
void GameTrainingController::runRivalIdle() {
    stage_.setHeroFlag(MatchSide::Rival, "isHappy", false);
}

void GameTrainingController::activeBooster(std::int32_t id) {
    if (isGameStarted_) boosters_.use(*this, id);
}

// ----------------------------------------------------------------------------------------------
// The result: fixed, shown, never reported

void GameTrainingController::matchFinished() {
    stopGame();
    stage_.fillResultSides(
        {playerHeroName_, "You", "1", rivalHeroName_, "Zombie", std::to_string(botLevel_)});
    // A draw at exactly 0 counts as the player's.
    const bool playerWon = !stage_.rope() || stage_.rope()->x() >= 0;
    // Exactly one side gets the win. Without a rope to read, it goes to the player.
    stage_.showWinnerFlags(playerWon, !playerWon);
    stage_.showResultPanel();
}

void GameTrainingController::timer() {
    stage_.startCounters(*this, kTrainingXp, kTrainingCoin,
                         {.xpStep = 0.05, .coinStep = 0.05, .coinIncrement = 10});
}

void GameTrainingController::exitTheGame() {
    // A second press while the scene is still loading would play the click and ask for the scene
    // again.
    if (left_) return;
    left_ = true;
    stage_.playClick();
    // The new player has no account yet: registration comes first.
    AccountController::ShowRegistration() = true;
    if (SceneController* nav = sceneController_ ? sceneController_ : SceneController::Instance())
        nav->loadAuthScene();
}

}  // namespace game
