// The training match headless: the lesson's speeches and its five taps, the keys that move it
// on, the fixed match against the zombie, its clock, its result and its rewards.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/animation_set.h"
#include "engine/animator.h"
#include "engine/headless/harness.h"
#include "engine/image.h"
#include "game/furniture/furniture.h"
#include "game/match/match_registry.h"
#include "game/match/training/game_training_controller.h"
#include "game/match/training/training_registry.h"
#include "game/screens/account/account_controller.h"
#include "game/screens/account/account_registry.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {
namespace {

constexpr const char* kSpeech = "generalSpeech/speechText";

void registerForTests(engine::Engine& e) {
    registerFurniture(e);
    registerMatch(e);
    registerTraining(e);
    registerAccount(e);
    registerNavigation(e);
}

class TrainingMatch : public ::testing::Test {
protected:
    TrainingMatch() : game_({.setup = registerForTests}) {
        AccountController::ShowRegistration() = false;
    }

    GameTrainingController& training() {
        return *game_.find<GameTrainingController>("GameTrainingController");
    }
    bool open() {
        if (!game_.open("GameTraining")) return false;
        game_.runFrames(1);
        return true;
    }
    // Through the speeches and the five taps to the fader, with presses on the bubble.
    void passTheLesson() {
        game_.press("generalSpeech");  // how to play
        game_.press("generalSpeech");  // tap five times
        for (int i = 0; i < 5; ++i)
            game_.press("pullBtn");
        for (int i = 0; i < 7; ++i)
            game_.press("generalSpeech");
    }
    // Until the fader has handed the match to the player (clock, buttons).
    bool untilThePlayerStarts() {
        return game_.runUntil([&] { return game_.interactable("booster1"); }, 10);
    }
    float ropeX() { return game_.x("Rope"); }

    TempDataDir dir_;
    engine::Harness game_;
};

TEST_F(TrainingMatch, TheLessonCountsFivePullTapsAndNothingElse) {
    ASSERT_TRUE(open());
    EXPECT_EQ(game_.text(kSpeech), "Welcome to Quorvi game\n I'm here to help you beat your rival");
    EXPECT_TRUE(game_.active("blackImg"));
    EXPECT_FALSE(game_.interactable("pullBtn"));
    EXPECT_FALSE(game_.active("pullPointer"));
    game_.press("generalSpeech");
    EXPECT_EQ(game_.text(kSpeech),
              "Okey. in this game All you need to do is \n Tap on PULL button to pull the rival");
    // A press anywhere, the sleeping pull button too, asks for the taps.
    game_.press("pullBtn");
    EXPECT_EQ(training().tapCount(), 5);
    EXPECT_EQ(game_.text(kSpeech), "Tap on Pull Button 5 Times");
    EXPECT_TRUE(game_.interactable("pullBtn"));
    // The button to tap is awake and pointed at.
    EXPECT_TRUE(game_.active("pullPointer"));

    const float rope = ropeX();
    const char* counts[] = {"Tap on Pull Button 4 Times", "Tap on Pull Button 3 Times",
                            "Tap on Pull Button 2 Times", "Tap on Pull Button 1 Times"};
    for (const char* expected : counts) {
        game_.press("pullBtn");
        EXPECT_EQ(game_.text(kSpeech), expected);
        // Presses between the taps change nothing.
        game_.press("generalSpeech");
        game_.runSeconds(0.2);
        EXPECT_EQ(game_.text(kSpeech), expected);
        EXPECT_EQ(training().speechState(), 1);
    }
    // The fifth tap comes as one frame's press and release: its press must not also skip the
    // speech it brings.
    game_.press("pullBtn");
    EXPECT_EQ(game_.text(kSpeech), "Awesome!\nWe have 4 Booster Items to beat your rival faster");
    EXPECT_EQ(training().speechState(), 2);
    EXPECT_FALSE(game_.active("booster1Speech"));
    EXPECT_FALSE(game_.interactable("pullBtn"));
    EXPECT_FALSE(game_.active("pullPointer"));
    EXPECT_FLOAT_EQ(ropeX(), rope);

    // One press per booster introduction, each in turn.
    for (int i = 1; i <= 4; ++i) {
        game_.press("generalSpeech");
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(game_.active("booster" + std::to_string(j) + "Speech"), i == j) << i;
    }
    game_.press("generalSpeech");
    EXPECT_FALSE(game_.active("booster4Speech"));
    EXPECT_EQ(game_.text(kSpeech), "Now let's start the game");
    game_.press("generalSpeech");
    EXPECT_EQ(game_.text(kSpeech), "Your hero is on the right on the screen");
    game_.press("generalSpeech");
    EXPECT_TRUE(game_.active("faderGameImg"));
    EXPECT_FALSE(game_.active("blackImg"));
    EXPECT_FALSE(game_.active("generalSpeech"));
    EXPECT_FALSE(game_.active("timeBg"));
    EXPECT_FALSE(game_.active("pullBtn"));
    EXPECT_EQ(training().speechState(), 9);
}

TEST_F(TrainingMatch, SpaceAndEnterMoveTheSpeechesOn) {
    ASSERT_TRUE(open());
    game_.key(engine::Key::Space);
    game_.key(engine::Key::Enter);
    EXPECT_EQ(game_.text(kSpeech), "Tap on Pull Button 5 Times");
    // Space is the pull button's key: five of them are the five taps.
    for (int i = 0; i < 5; ++i)
        game_.key(engine::Key::Space);
    EXPECT_EQ(training().speechState(), 2);
    EXPECT_EQ(game_.text(kSpeech), "Awesome!\nWe have 4 Booster Items to beat your rival faster");
    for (int i = 0; i < 7; ++i)
        game_.key(i % 2 ? engine::Key::Space : engine::Key::Enter);
    EXPECT_EQ(training().speechState(), 9);
    EXPECT_TRUE(game_.active("faderGameImg"));
}

TEST_F(TrainingMatch, TheFixedMatchRostamAgainstAnEasyZombieWithEveryBooster) {
    ASSERT_TRUE(open());
    passTheLesson();
    ASSERT_TRUE(untilThePlayerStarts());
    EXPECT_TRUE(training().isGameStarted());
    EXPECT_TRUE(game_.active("Rope"));
    EXPECT_TRUE(game_.active("timeBg"));
    EXPECT_FLOAT_EQ(training().playerStrength(), 0.025f);
    EXPECT_FLOAT_EQ(training().rivalStrength(), 0.005f);
    EXPECT_EQ(game_.find<engine::Animator>("Heroes/player")->animationSet()->name,
              "rostamAnimator");
    EXPECT_EQ(game_.find<engine::Animator>("Heroes/rival")->animationSet()->name, "zombieAnimator");
    for (const char* booster : {"booster1", "booster2", "booster3", "booster4"})
        EXPECT_TRUE(game_.interactable(booster)) << booster;

    // With the bot frozen the rope moves by the player's pulls alone.
    game_.press("booster2");
    game_.runSeconds(0.6);
    float before = ropeX();
    game_.press("pullBtn");
    EXPECT_NEAR(ropeX() - before, 0.025f, 1e-5);
    game_.press("booster1");
    EXPECT_TRUE(training().isExtraPowerActive());
    before = ropeX();
    game_.press("pullBtn");
    EXPECT_NEAR(ropeX() - before, 0.0375f, 1e-5);
    EXPECT_FALSE(game_.interactable("booster1"));

    // Reverse time takes five seconds off.
    const int clock = training().time();
    game_.press("booster3");
    EXPECT_EQ(training().time(), clock - 5);
}

TEST_F(TrainingMatch, TheRopeMarkerHangsOnItsChainAndEachPullRaisesAStrengthIcon) {
    ASSERT_TRUE(open());
    passTheLesson();
    ASSERT_TRUE(untilThePlayerStarts());
    game_.runSeconds(1);
    EXPECT_NEAR(game_.object("ropePennant")->worldPosition().x,
                game_.object("Rope")->worldPosition().x, 0.05);
    EXPECT_LT(game_.object("ropePennant")->worldPosition().y,
              game_.object("Rope")->worldPosition().y);
    const std::size_t before = game_.object("playerStrengthIcons")->childCount();
    game_.press("pullBtn");
    EXPECT_EQ(game_.object("playerStrengthIcons")->childCount(), before + 1);
}

TEST_F(TrainingMatch, TheClockShowsNoughtForASecondThenTheFixedResultAndRewards) {
    ASSERT_TRUE(open());
    passTheLesson();
    ASSERT_TRUE(untilThePlayerStarts());
    std::set<std::string> shown;
    ASSERT_TRUE(game_.runUntil(
        [&] {
            shown.insert(game_.text("countDownText"));
            return training().time() == 0;
        },
        40));
    EXPECT_EQ(game_.text("countDownText"), "00:00");
    game_.runSeconds(0.95);
    EXPECT_FALSE(training().isMatchFinished());
    ASSERT_TRUE(game_.runUntil(
        [&] {
            shown.insert(game_.text("countDownText"));
            return training().isMatchFinished();
        },
        0.2));
    EXPECT_EQ(shown.count("00:-1"), 0u);
    EXPECT_EQ(shown.count("00:00"), 1u);

    // The panel: fixed names and levels; the flag follows the rope's side.
    EXPECT_EQ(game_.text("playerUsername"), "You");
    EXPECT_EQ(game_.text("playerLevel"), "1");
    EXPECT_EQ(game_.text("rivalUsername"), "Zombie");
    EXPECT_EQ(game_.text("rivalLevel"), "1");
    const bool playerSide = ropeX() >= 0;
    EXPECT_EQ(game_.active("playerWinnerFlag"), playerSide);
    EXPECT_EQ(game_.active("rivalWinnerFlag"), !playerSide);
    EXPECT_FALSE(game_.active("Rope"));
    EXPECT_FALSE(game_.active("pullBtn"));

    // Rewards: 20 experience in steps of one, 250 gold in steps of ten, 0.05 s a step.
    ASSERT_TRUE(game_.runUntil([&] { return game_.text("earnedXp") == "1"; }, 3));
    game_.runSeconds(0.5);
    const int coinHalfWay = std::stoi(game_.text("earnedCoin"));
    EXPECT_EQ(coinHalfWay % 10, 0);
    EXPECT_GT(coinHalfWay, 50);
    EXPECT_LT(coinHalfWay, 250);
    game_.runSeconds(1);
    EXPECT_EQ(game_.text("earnedXp"), "20");
    EXPECT_EQ(game_.text("earnedCoin"), "250");

    // Nothing of the training is stored.
    for (const char* file : {LocalStorage::kAuthFile, LocalStorage::kPlayerFile,
                             LocalStorage::kHerosFile, LocalStorage::kSettingFile})
        EXPECT_FALSE(std::filesystem::exists(LocalStorage::pathOf(file))) << file;

    // Done: the account screen, on its registration page.
    ASSERT_TRUE(game_.press("okBtn"));
    ASSERT_TRUE(game_.runUntil([&] { return game_.sceneName() == "Auth"; }, 2));
    EXPECT_TRUE(game_.active("signUpPage"));
    EXPECT_FALSE(game_.active("signInPage"));
}

TEST_F(TrainingMatch, BoostersRunningAtTheFinishRestartNeitherTheBotNorTheClock) {
    ASSERT_TRUE(open());
    passTheLesson();
    ASSERT_TRUE(untilThePlayerStarts());
    // Freeze pulling stops the bot and freeze time the clock; both would start them again at
    // their last step, four seconds on.
    game_.press("booster2");
    game_.press("booster4");
    game_.runSeconds(0.5);
    game_.object("Rope")->setPosition(2.3f, game_.y("Rope"));
    ASSERT_TRUE(game_.runUntil([&] { return training().isMatchFinished(); }, 0.2));
    const int clock = training().time();
    const std::string shown = game_.text("countDownText");
    game_.runSeconds(6);
    EXPECT_FLOAT_EQ(ropeX(), 2.3f);
    EXPECT_EQ(training().time(), clock);
    EXPECT_EQ(game_.text("countDownText"), shown);
    EXPECT_FALSE(training().isGameStarted());
}

TEST_F(TrainingMatch, ADrawAtTheCentreIsThePlayers) {
    ASSERT_TRUE(open());
    passTheLesson();
    ASSERT_TRUE(untilThePlayerStarts());
    game_.object("Rope")->setPosition(0, game_.y("Rope"));
    training().matchFinished();
    EXPECT_TRUE(game_.active("playerWinnerFlag"));
    EXPECT_FALSE(game_.active("rivalWinnerFlag"));
}

}  // namespace
}  // namespace game::testing
