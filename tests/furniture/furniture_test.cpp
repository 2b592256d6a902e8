// The shared screen furniture on a small scene made of its prefabs: popups replace their
// handlers and take the Back key while open, the Back helper acts once on the press, the
// balance pills count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/headless/harness.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/balance_pills.h"
#include "game/furniture/furniture.h"
#include "game/furniture/popup.h"
#include "game/furniture/speech_bubble.h"
#include "game/state/navigation/navigation.h"

namespace {

using game::furniture::BackButton;
using game::furniture::BalancePills;
using game::furniture::ConfirmPopup;
using game::furniture::WarningPopup;

// Opens a test scene holding the furniture prefabs for each test. The setup registers the
// furniture and the scene's name with the engine before SetUp opens that scene, and registers the
// navigation that the back button falls back on.
class Furniture : public ::testing::Test {
protected:
    Furniture()
        : game({.setup =
                    [](engine::Engine& e) {
                        game::registerFurniture(e);
                        e.scenes().registerScene("FurnitureTest");
                        game::registerNavigation(e);
                    },
                .extraContent = {QUORVI_TEST_CONTENT_DIR}}) {}
    // A failed fatal assertion here makes the framework skip the test body, so the tests can rely
    // on the scene being open.
    void SetUp() override { ASSERT_TRUE(game.open("FurnitureTest")); }
    bool playing(const char* source) { return game.find<engine::AudioSource>(source)->isPlaying(); }
    engine::Harness game;
};

TEST_F(Furniture, WarningPopupShowsOverADimAndItsOkRunsOnlyTheLatestHandler) {
    auto* popup = game.find<WarningPopup>("warningPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(game.active("warningPopup"));
    std::vector<std::string> ran;
    popup->show("First", "one", [&] { ran.push_back("first"); });
    // Showing an open popup again replaces its title, message and handler. The first handler is
    // dropped without being run, so a single press on OK records just "second".
    popup->show("Ooops!", "Not enough gold", [&] { ran.push_back("second"); });
    game.runFrames(1);
    EXPECT_TRUE(game.active("warningPopup"));
    EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_EQ(game.text("warningPopup/Frame/message"), "Not enough gold");
    // The dim catches presses meant for what lies behind.
    EXPECT_FALSE(game.press("otherBtn"));
    game.runSeconds(0.5);
    ASSERT_TRUE(game.press("okBtn"));
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_FALSE(game.active("warningPopup"));
    EXPECT_TRUE(playing("buttonClickSound"));
    // A handler may open the popup again.
    popup->show("Again", "", [&] { popup->show("Third", "", {}); });
    game.runFrames(1);
    // The popup must end in the state its handler left it in. If closing came after the handler,
    // it would hide the "Third" that the handler has just opened.
    game.press("okBtn");
    EXPECT_TRUE(game.active("warningPopup"));
    EXPECT_EQ(game.text("warningPopup/Frame/Title/titleText"), "Third");
}

TEST_F(Furniture, ATitleOfTwoLinesIsDrawnSmallerToStayInItsBand) {
    auto* popup = game.find<WarningPopup>("warningPopup");
    ASSERT_NE(popup, nullptr);
    auto* title = game.find<engine::Text>("warningPopup/Frame/Title/titleText");
    popup->show("One line", "");
    const float oneLine = title->fontSize();
    popup->show("Oops!!!!\nSomething Went Wrong", "");
    // The height of the title's rectangle is the space that both lines must share. At a line
    // height of 1.2 times the font size, a band of 120 would allow at most 120 / 2.4 = 50.
    const float band = title->gameObject().rect()->size().y;
    EXPECT_LT(title->fontSize(), oneLine);
    EXPECT_LE(2 * 1.2f * title->fontSize(), band + 0.01f);
    // The shadow is a separate text, so it has to be resized together with the title or the two
    // would drift apart.
    EXPECT_EQ(game.find<engine::Text>("warningPopup/Frame/Title/titleShadow")->fontSize(),
              title->fontSize());
    // The full size must come back for a single line, so the fitting has to start from the
    // original size and not from the last reduced one.
    popup->show("One line again", "");
    EXPECT_EQ(title->fontSize(), oneLine);
}

TEST_F(Furniture, BackGoesToTheTopmostPopupFirstThenToTheScreenOnce) {
    auto* confirm = game.find<ConfirmPopup>("confirmPopup");
    auto* warning = game.find<WarningPopup>("warningPopup");
    std::vector<std::string> ran;
    // Back on this popup counts as its second choice, so "no" is recorded and "yes" is not.
    confirm->ask("Do You Want To Quit Quorvi?", "", {"Yes", [&] { ran.push_back("yes"); }},
                 {"No", [&] { ran.push_back("no"); }});
    warning->show("Oops", "", [&] { ran.push_back("ok"); });  // opened last: on top
    game.runFrames(1);
    EXPECT_EQ(game.text("confirmPopup/Frame/yesBtn/label"), "Yes");
    // Each Back is used up by one receiver: the first closes the warning and leaves the confirm
    // popup open, the second closes that one, and the third reaches the back button.
    game.back();
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    EXPECT_TRUE(game.active("confirmPopup"));
    EXPECT_FALSE(game.sceneName() != "FurnitureTest");
    game.back();
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "no"}));
    EXPECT_FALSE(game.active("confirmPopup"));
    // No popup left: the back button takes the key now and leaves for the main menu.
    game.back();
    EXPECT_TRUE(game.find<BackButton>("backBtn")->spent());
    EXPECT_TRUE(playing("backClickSound"));
}

TEST_F(Furniture, BackButtonActsOnThePressOnceUntilRearmed) {
    auto* back = game.find<BackButton>("backBtn");
    int fired = 0;
    back->onBack([&] { ++fired; });
    game.pointerDown("backBtn");
    EXPECT_EQ(fired, 1);  // on the press, before any release
    // After firing once the button is spent: the release, a second full press and the Back key all
    // leave the count at 1 until it is rearmed.
    game.runFrames(3);
    game.pointerUp();
    game.press("backBtn");
    game.back();
    EXPECT_EQ(fired, 1);
    back->rearm();
    // A pointer press and the Back key in one frame are one Back.
    game.nextInput().backPressed = true;
    // The key flag set on the next input and this pointer press arrive together. The count rises
    // from 1 to 2 and not to 3, because the first of them spends the button.
    game.press("backBtn");
    EXPECT_EQ(fired, 2);
    // With no handler of its own it opens its scene through the navigation.
    back->onBack({});
    // Changing the handler does not make a spent button usable again, so it is rearmed before the
    // next Back.
    back->rearm();
    game.back();
    EXPECT_TRUE(game.runUntil([&] { return game.sceneName() == "MainMenu"; }, 2));
}

TEST_F(Furniture, BalancePillsSetAtOnceAndCountWithAnEase) {
    auto* pills = game.find<BalancePills>("balancePills");
    pills->set(250, 4);
    EXPECT_EQ(game.text("coinAmount"), "250");
    EXPECT_EQ(game.text("gemAmount"), "4");
    // The coins count down while the gems count up. After 0.2 seconds the coins must lie strictly
    // between 130 and 250, and by 0.8 seconds both must have landed exactly on their targets.
    pills->countTo(130, 14);
    game.runSeconds(0.2);
    const int midway = pills->shownCoin();
    EXPECT_LT(midway, 250);
    EXPECT_GT(midway, 130);
    game.runSeconds(0.6);
    EXPECT_EQ(game.text("coinAmount"), "130");
    EXPECT_EQ(game.text("gemAmount"), "14");
    // A new set stops a count under way.
    pills->countTo(1000, 0);
    game.runFrames(2);
    pills->set(7, 7);
    // A second is longer than the 0.8 in which the earlier count finished, so a count still
    // running would have moved the coins away from 7 by now.
    game.runSeconds(1);
    EXPECT_EQ(game.text("coinAmount"), "7");
}

TEST_F(Furniture, SpeechBubbleAndDimShowAndHide) {
    auto* bubble = game.find<game::furniture::SpeechBubble>("generalSpeech");
    ASSERT_NE(bubble, nullptr);
    bubble->say("Tap on the HEROS button");
    game.runFrames(1);
    EXPECT_TRUE(game.active("generalSpeech"));
    EXPECT_EQ(game.text("speechText"), "Tap on the HEROS button");
    // Hiding takes effect at once for both the bubble and the dim: their state is checked without
    // running a frame in between.
    bubble->hide();
    EXPECT_FALSE(bubble->isShown());
    auto* dim = game.find<game::furniture::DimPanel>("dimPanel");
    dim->show();
    game.runFrames(1);
    EXPECT_TRUE(game.active("dimPanel"));
    dim->hide();
    EXPECT_FALSE(game.active("dimPanel"));
}

}  // namespace
