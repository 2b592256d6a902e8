// What the bot match and the online match screens share: the stage both are played on. The
// heroes at the two ends of the rope (placement and mirroring, poses, tints, happy flags), the
// rope, the pull and booster buttons, the clock with its booster marks, the music, the warning
// popup, and the result panel with its reward counters.
//
// Each match controller owns one, lets it read the shared part of the layout and find its
// objects, and tells it what to show; who moves the rope and when a match ends stays with the
// controllers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/task.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
class Component;
class GameObject;
class Image;
class Properties;
class Text;
}  // namespace engine

namespace game {

class GameMusicController;
struct MatchOutcome;

enum class MatchSide { Player, Rival };

// The two sides as the result panel shows them.
struct ResultSides {
    std::string playerHero, playerName, playerLevel;
    std::string rivalHero, rivalName, rivalLevel;
};

// How the reward counters step: seconds per step of each, and whether the gold's text is
// written before its counter sound plays (the online panel) or after it (the bot match).
// Experience always writes its text first.
// Gold may count in larger steps than one (the training's 250 gold in steps of 10).
struct CounterPace {
    double xpStep = 0.1;
    double coinStep = 0.04;
    bool coinTextBeforeSound = false;
    std::int32_t coinIncrement = 1;
};

class MatchStage {
public:
    void readProperties(const engine::Properties& p);
    // Finds the objects found by name, hides the pull button, the booster buttons and the
    // result panel, and starts the intro music on `owner`'s AudioSource.
    void setUp(engine::Component& owner);
    // The timeline events the stage answers itself ("showRope", "hideRope", "runPlayerHappy"
    // and the other happy flags), registered on `owner`, the controller whose timelines fire
    // them. Call it in the owner's awake().
    void registerOperations(engine::Component& owner);

    // The arena for a player of `level` (a random one of those the level has opened).
    void chooseBackground(engine::Component& owner, std::int32_t level);
    // Gives the side's hero the key's animation set and its spot (the rival's mirrored); an
    // unknown key leaves the hero as the scene has it.
    void placeHero(MatchSide side, const std::string& key);
    void setHeroFlag(MatchSide side, const char* flag, bool value);
    // Poses for a rope moving towards the player (true) or the rival.
    void setPoses(bool towardsPlayer);
    bool heroesAnimated() const;
    void tintHero(MatchSide side, bool extraPower);

    void showUi();
    void hideUi();
    void showRope();
    void hideRope();
    void hideBoosterButtons();
    // Makes the booster button of `id` interactable with `onPress` as its only action; false
    // when the id has no button.
    bool enableBoosterButton(std::int32_t id, std::function<void()> onPress);
    // Plays the button's own sound and makes it non-interactable.
    void useBoosterButton(std::int32_t id);
    void disableAllButtons();
    void setPullButtonActive(bool interactable);
    // The normal face (true) or the frozen one.
    void setPullButtonFace(bool active);
    void setReverseMark(bool shown);
    // Turns the reverse-time mark while it shows (a clock running backwards).
    void spinReverseMark(float degrees);
    void setFreezeMark(bool shown);
    void writeClock(std::int32_t seconds);
    void setDim(bool shown);

    void playIntroMusic();
    void playMatchMusic();
    void stopMusic();
    void playPullSound();
    void playClick();

    // The result panel: the sides, the outcome, then the panel itself.
    void fillResultSides(const ResultSides& sides);
    void showOutcome(const MatchOutcome& outcome);
    // Only the winner flags, without titles or sounds (the training's panel).
    void showWinnerFlags(bool player, bool rival);
    void showResultPanel();
    void setPanelFlag(const char* flag);
    // Counts earned experience and gold up on `owner`'s time.
    void startCounters(engine::Component& owner, std::int32_t xp, std::int32_t coin,
                       CounterPace pace);

    // The warning popup with one OK action (replacing any earlier one).
    void showWarning(const std::string& title, const std::string& message,
                     std::function<void()> onOk);
    void hideWarning();

    engine::Button* pullButton() const { return pullBtn_; }
    engine::GameObject* rope() const { return rope_; }
    engine::Button* playAgainButton() const { return playAgainBtn_; }
    engine::Button* exitButton() const { return exitBtn_; }
    GameMusicController* music() const { return gameMusicController_; }
    int chosenBackground() const { return chosenBackground_; }

private:
    engine::GameObject* hero(MatchSide side) const;
    engine::Animator* animator(MatchSide side) const;
    engine::Task counter(engine::Component& owner, std::int32_t amount, double step,
                         std::int32_t increment, bool textBeforeSound, bool coin);

    // Read from the layout.
    engine::Button* pullBtn_ = nullptr;
    std::vector<std::string> backgrounds_;
    std::vector<std::string> avatars_;
    std::string pullBtnActive_, pullBtnDisActive_;
    engine::GameObject* reverseTimeImage_ = nullptr;
    engine::GameObject* freezeTimeImage_ = nullptr;
    engine::GameObject* player_ = nullptr;
    engine::GameObject* rival_ = nullptr;
    engine::Button* booster_[4] = {};
    std::string introClip_ = "introMusic", mainGameClip_ = "matchMusic";
    engine::GameObject* gameResultImage_ = nullptr;
    engine::Image* playerAvatar_ = nullptr;
    engine::Image* rivalAvatar_ = nullptr;
    engine::Text* playerUsername_ = nullptr;
    engine::Text* playerLevel_ = nullptr;
    engine::Text* rivalUsername_ = nullptr;
    engine::Text* rivalLevel_ = nullptr;
    engine::Text* earnedXp_ = nullptr;
    engine::Text* earnedCoin_ = nullptr;
    engine::GameObject* playerWinnerFlag_ = nullptr;
    engine::GameObject* rivalWinnerFlag_ = nullptr;
    engine::GameObject* victoryTitle_ = nullptr;
    engine::GameObject* defeatTitle_ = nullptr;
    engine::Button* playAgainBtn_ = nullptr;
    engine::Button* exitBtn_ = nullptr;
    engine::GameObject* warningPopup_ = nullptr;
    engine::Text* warningTitle_ = nullptr;
    engine::Text* warningMessage_ = nullptr;
    engine::Button* warningOkBtn_ = nullptr;

    // Found at set-up.
    engine::AudioSource* clickSound_ = nullptr;
    engine::AudioSource* winSound_ = nullptr;
    engine::AudioSource* looseSound_ = nullptr;
    engine::AudioSource* counterSound_ = nullptr;
    engine::AudioSource* mainSound_ = nullptr;
    engine::GameObject* blackImg_ = nullptr;
    engine::GameObject* rope_ = nullptr;
    engine::Text* countDownText_ = nullptr;
    engine::Animator* gameResultAnimator_ = nullptr;
    engine::Animator* playerAnimator_ = nullptr;
    engine::Animator* rivalAnimator_ = nullptr;
    GameMusicController* gameMusicController_ = nullptr;
    int chosenBackground_ = -1;

    std::int32_t xpShown_ = 0, coinShown_ = 0;
};

}  // namespace game
