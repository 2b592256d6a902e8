/*
 * Drives the Sandbox scene through a headless engine, with presses, typing, keys and wheel turns
 * in place of a player, and reads the result back from named nodes. The fixture opens the scene
 * afresh for each of its tests, so the list, popup and countdown begin from the same state. Two
 * plain tests need no scene: one looks in the registry of an engine set up with the game alone,
 * the other calls the clock formatter directly.
 */
#include <gtest/gtest.h>

#include "app/registry/register_game.h"
#include "app/sandbox/register_sandbox.h"
#include "app/sandbox/sandbox_controller.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/scroll_view.h"

namespace game {
namespace {

class SandboxTest : public testing::Test {
protected:
    SandboxTest()
        : game_({.setup = [](engine::Engine& e) {
              // registerGame alone does not bring the sandbox controller, so the scene's own
              // registration follows it.
              registerGame(e);
              registerSandbox(e);
          }}) {}
    // A fatal failure here keeps the test body from running against a scene that did not open.
    void SetUp() override { ASSERT_TRUE(game_.open("Sandbox")); }
    engine::Harness game_;
};

TEST_F(SandboxTest, ListIsFilledFromTheTemplate) {
    for (const char* key : {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"}) {
        EXPECT_TRUE(game_.exists(std::string("heroList/Content/heroRow_") + key)) << key;
    }
    EXPECT_EQ(game_.text("heroRow_zombie/Name"), "Zombie");
    EXPECT_EQ(game_.text("heroRow_rostam/Price"), "10000");
    // An owned hero shows a word in place of its price, so the coin beside it is hidden.
    EXPECT_EQ(game_.text("heroRow_boy/Price"), "Owned");
    EXPECT_FALSE(game_.active("heroRow_boy/Coin"));
    EXPECT_TRUE(game_.active("heroRow_zombie/Coin"));
    // Seven rows do not fit: the list scrolls.
    auto* list = game_.find<engine::ScrollView>("heroList");
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->maxScroll(), 0);
    // A negative wheel step moves the list down, away from its start at 0.
    game_.wheel("heroList", -3);
    EXPECT_GT(list->scroll(), 0);
}

TEST_F(SandboxTest, PlayOpensAPopupThatOkAndBackClose) {
    EXPECT_FALSE(game_.active("Popup"));
    game_.press("nameField");
    game_.type("Ava");
    EXPECT_TRUE(game_.press("playBtn"));
    EXPECT_TRUE(game_.active("Popup"));
    EXPECT_NE(game_.text("popupMessage").find("Welcome, Ava!"), std::string::npos);
    // The dim panel catches presses meant for what lies behind it.
    EXPECT_FALSE(game_.press("playBtn"));

    game_.back();
    EXPECT_FALSE(game_.active("Popup"));

    game_.key(engine::Key::Enter);
    EXPECT_TRUE(game_.active("Popup"));
    EXPECT_TRUE(game_.press("okBtn"));
    EXPECT_FALSE(game_.active("Popup"));
}

// Zero stays up for a second of its own, so a full round takes 31 seconds: 1 + 29 lead to 00:00
// and one more brings back 00:30.
TEST_F(SandboxTest, CountdownTicksEverySecondAndStartsAgain) {
    EXPECT_EQ(game_.text("countdownText"), "00:30");
    game_.runSeconds(1);
    EXPECT_EQ(game_.text("countdownText"), "00:29");
    game_.runSeconds(29);
    EXPECT_EQ(game_.text("countdownText"), "00:00");
    game_.runSeconds(1);
    EXPECT_EQ(game_.text("countdownText"), "00:30");
}

// The style demo is the tools' alone: the shipped game has no controller for it.
TEST(SandboxInTheGame, TheShippedGameLeavesItOut) {
    engine::Harness game({.setup = [](engine::Engine& e) { registerGame(e); }});
    EXPECT_FALSE(game.engine().registry().has("SandboxController"));
}

TEST(SandboxClock, FormatsMinutesAndSeconds) {
    EXPECT_EQ(SandboxController::clockText(30), "00:30");
    EXPECT_EQ(SandboxController::clockText(75), "01:15");
    EXPECT_EQ(SandboxController::clockText(0), "00:00");
    // A time below zero is shown as zero, without a minus sign.
    EXPECT_EQ(SandboxController::clockText(-4), "00:00");
}

}  // namespace
}  // namespace game
