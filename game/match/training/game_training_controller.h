// The training match's controller (scene "GameTraining"): a new player's first match, before
// any account exists. Speech bubbles, each moved on by a tap anywhere (or Space or Enter),
// teach the pull button (five taps) and the four boosters; then a fixed, easy match is played,
// the player's "rostam" against a "zombie" bot, with all four boosters at hand. The result
// panel shows fixed rewards; nothing is sent to the web API and nothing is stored. Its done
// button opens the account screen on the registration page.
//
// The match itself is the bot match's: the same stage (MatchStage), the player's boosters
// (PlayerBoosters, extra power at 1.5 times here) and the same end lines; its bot pulls a
// fixed 0.005 and uses no boosters, and the clock runs out one tick after it shows 00:00.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "game/match/bot_puller.h"
#include "game/match/match_clock.h"
#include "game/match/match_referee.h"
#include "game/match/match_stage.h"
#include "game/match/player_boosters.h"

namespace engine {
class Animator;
}

namespace game {

namespace furniture {
class SpeechBubble;
}
class SceneController;

class GameTrainingController : public engine::Component {
public:
    // Speech states: 0 welcome, 1 the five pull taps, 2..6 the boosters, 7 and 8 the last two
    // speeches, 9 the fader and the match.
    std::int32_t speechState() const { return speechState_; }
    std::int32_t tapCount() const { return tapCount_; }
    std::int32_t time() const { return clock_.seconds(); }
    bool isGameStarted() const { return isGameStarted_; }
    bool isMatchFinished() const { return referee_.finished(); }
    float playerStrength() const { return playerStrength_; }
    float rivalStrength() const { return rivalStrength_; }
    bool isExtraPowerActive() const { return boosters_.isExtraPowerActive(); }

    void pulling();
    // The fader's relay calls these two: the bot starts and the rope shows; then the player's
    // side starts (buttons, music, clock).
    void softStartGame();
    void startGame();
    void stopGame();
    void showRope();
    void hideRope();
    void showUi();
    void hideUi();
    void runPlayerIdle();
    void runRivalIdle();
    void activeBooster(std::int32_t id);
    void matchFinished();
    // The reward counters (the result panel's relay calls it).
    void timer();
    void exitTheGame();

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;

private:
    void speechStep();
    void renewBubble(const std::string& text);
    void show(engine::GameObject* object, bool shown);
    void speechSound();
    void setCameraShowtime(bool on);

    MatchStage stage_;
    // The training's clock shows 00:00 for a whole second and runs out at the next tick.
    MatchClock clock_{stage_, MatchClock::RunsOut::BelowZero};
    BotPuller bot_{stage_, clock_};
    MatchReferee referee_{stage_, clock_};
    PlayerBoosters boosters_{stage_, 1.5f};

    engine::GameObject* blackImg_ = nullptr;
    engine::GameObject* faderGameImg_ = nullptr;
    engine::GameObject* pullPointer_ = nullptr;  // the hand at the pull button in the lesson
    furniture::SpeechBubble* generalSpeech_ = nullptr;
    engine::GameObject* boosterSpeech_[4] = {};
    engine::GameObject* timeBg_ = nullptr;
    SceneController* sceneController_ = nullptr;

    std::int32_t speechState_ = 0;
    std::int32_t tapCount_ = 5;
    bool isTapingOnPull_ = false;
    // Set when a pull tap moved the script on in this frame: the same tap must not also
    // count as a press on the new speech.
    bool speechMovedByTap_ = false;
    std::string playerHeroName_ = "rostam";
    std::string rivalHeroName_ = "zombie";
    float playerStrength_ = 0.025f;
    float rivalStrength_ = 0.005f;
    std::int32_t botLevel_ = 1;
    bool isGameStarted_ = false;
    bool left_ = false;
};

}  // namespace game
