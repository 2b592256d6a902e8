// The main menu filled from the save files: the profile, the play path (gold, booster panel,
// videos, the bot match start and its refusals), Back, the quit dialog, the popups' order.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/button.h"
#include "game/screens/main_menu/booster_info.h"
#include "game/state/navigation/scene_controller.h"
#include "platform/ads/stand_in_rewarded_video.h"
#include "scripted_way_in.h"

namespace game::testing {
namespace {

class MainMenu : public ScriptedWayIn {
protected:
    // The connection is never there in these tests: the play button is let go by hand.
    void letPlay() { menu()->setPlayerBtn(true); }
    // Returns false when the press does not open the panel, as with too little gold, so refusals
    // can be tested with it as well. The half second covers the panel's slide.
    bool openPanel() {
        letPlay();
        if (!game.press("playBtn")) return false;
        game.runSeconds(0.5);
        return menu()->boosterPanelOpen();
    }
    // Plays a video to its end: the close button becomes active only then, unlike the skip button.
    // The two frames after closing let the result reach the menu. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void finishVideo(const char* button) {
        ASSERT_TRUE(game.press(button));
        ASSERT_TRUE(game.runUntil([&] { return game.active("rewardedVideoCloseBtn"); }, 10));
        ASSERT_TRUE(game.press("rewardedVideoCloseBtn"));
        game.runFrames(2);
    }
};

TEST_F(MainMenu, FillsFromTheSaveFiles) {
    signedIn({.username = "ann", .level = 3, .xp = 60, .heroName = "boy", .coin = 300, .gem = 7});
    ASSERT_TRUE(openFilledMenu());
    EXPECT_EQ(game.text("username"), "ann");
    EXPECT_EQ(game.text("levelNumber"), "3");
    EXPECT_EQ(game.text("xpNumberText"), "60/120");
    EXPECT_FLOAT_EQ(menu()->xpBarWidth(), 55);
    // Until the main room is there the play button waits and says so. (Only at once: the
    // connection's own check may let it go later, before its failed connect is reported.)
    EXPECT_FALSE(game.interactable("playBtn"));
    EXPECT_TRUE(game.active("connectingText"));
    // The gold and gem amounts are read after a second of game time, unlike the name, level and
    // xp, which must be right at once.
    game.runSeconds(1);
    EXPECT_EQ(game.text("coinAmount"), "300");
    EXPECT_EQ(game.text("gemAmount"), "7");
    letPlay();
    EXPECT_TRUE(game.interactable("playBtn"));
    EXPECT_FALSE(game.active("connectingText"));
}

// The dot needs both a stored shop and a free item that is available. The cases add one condition
// at a time, and only the last one shows the dot.
TEST_F(MainMenu, TheShopDotNeedsFreeGoldInAStoredShop) {
    struct Case {
        bool shopFile;
        std::vector<GoldItem> golds;
        bool dot;
    } cases[] = {{false, {}, false},
                 {true, {}, false},
                 {true, {{.id = "gold-free", .amount = 50, .isAvailable = false}}, false},
                 {true, {{.id = "gold-free", .amount = 50, .isAvailable = true}}, true}};
    for (const auto& c : cases) {
        signedIn();
        // A shop stored in an earlier round would spoil the next case. Clearing removes the stored
        // login as well, so the player is signed in again after it.
        LocalStorage::clearData();
        signedIn();
        if (c.shopFile) LocalStorage::saveShopData([] {}, {}, {}, c.golds, {}, {}, {});
        ASSERT_TRUE(openFilledMenu());
        EXPECT_EQ(game.active("shopNotifIcon"), c.dot) << c.shopFile << " " << c.golds.size();
    }
}

// The cases sit on the edge of the entry fee: 20 gold opens the panel, 19 is refused with a
// warning, and 0 is enough once the mode is switched to training.
TEST_F(MainMenu, AnOnlineMatchNeedsTwentyGoldABotMatchNone) {
    struct Case {
        int coin;
        bool training;
        bool opens;
    } cases[] = {{20, false, true}, {19, false, false}, {0, true, true}};
    for (const auto& c : cases) {
        signedIn({.username = "ann", .level = 1, .coin = c.coin});
        ASSERT_TRUE(openFilledMenu());
        if (c.training) {
            ASSERT_TRUE(game.press("nextModeBtn"));
        }
        EXPECT_EQ(openPanel(), c.opens) << c.coin;
        EXPECT_EQ(popupSays("warningPopup", "Not enougth Gold!"), !c.opens) << c.coin;
        if (!c.opens) {
            // The 54 in the message is the entry fee of 20 plus one booster at 34.
            EXPECT_EQ(game.text("warningPopup/Frame/message"),
                      "You need at least 20 gold to start the match (54 gold with booster)");
        }
    }
}

// Mode 0 is online and 1 is training. At each end the arrow that would lead further is disabled,
// so the mode does not wrap round.
TEST_F(MainMenu, ModeArrowsStopAtBothEnds) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    EXPECT_EQ(game.text("modeText"), "Online");
    EXPECT_FALSE(game.interactable("prevModeBtn"));
    ASSERT_TRUE(game.press("nextModeBtn"));
    EXPECT_EQ(game.text("modeText"), "Training");
    EXPECT_EQ(menu()->currentMode(), 1);
    EXPECT_FALSE(game.interactable("nextModeBtn"));
    EXPECT_TRUE(game.interactable("prevModeBtn"));
    ASSERT_TRUE(game.press("prevModeBtn"));
    EXPECT_EQ(menu()->currentMode(), 0);
}

TEST_F(MainMenu, BuyingKeepsTheEntryFeeAndTheVideoButtonOfABoughtBoosterDoesNothing) {
    // 88 is exactly two boosters at 34 plus the entry fee of 20, so the second purchase lands on
    // the limit and the third would go below it.
    signedIn({.username = "ann", .level = 1, .coin = 88});
    ASSERT_TRUE(openFilledMenu());
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(game.press("buyBooster0"));  // 88 - 34 = 54 left
    EXPECT_EQ(game.text("buyBooster0/label"), "Active");
    EXPECT_TRUE(game.active("buyBooster0/activeCheck"));
    ASSERT_TRUE(game.press("buyBooster1"));  // 54 - 34 = 20 left: still allowed
    EXPECT_EQ(menu()->selection().coin(), 20);
    // Booster 0 is already bought, so its video button must not open the overlay. Two frames pass
    // first, so that an overlay opened late would be seen as well.
    ASSERT_TRUE(game.press("adBooster0"));
    game.runFrames(2);
    EXPECT_FALSE(game.exists("rewardedVideoOverlay"));
    // With 20 left the third is refused and offered as a video instead.
    ASSERT_TRUE(game.press("buyBooster2"));
    ASSERT_TRUE(popupSays("errorPopup", "Oops"));
    EXPECT_EQ(game.text("errorPopup/Frame/message"),
              "You Dont Have enougth Coin to Active this boooster\nWatch Ads Instead");
    EXPECT_EQ(game.text("errorPopup/Frame/yesBtn/label"), "Okay");
    EXPECT_TRUE(menu()->boosterPanelOpen());
    // Un-buying gives the gold back.
    ASSERT_TRUE(game.press("errorPopup/Frame/cancelBtn"));
    // The same button buys and un-buys: a second press takes booster 1 off the list and raises the
    // gold from 20 to 54. Booster 0 has to stay, as the list holds the numbers of the chosen
    // boosters.
    ASSERT_TRUE(game.press("buyBooster1"));
    EXPECT_EQ(game.text("buyBooster1/label"), "Buy 34 gold");
    EXPECT_EQ(menu()->selection().coin(), 54);
    EXPECT_EQ(menu()->selection().boosters(), std::vector<std::int32_t>{0});
}

TEST_F(MainMenu, AVideoGrantsItsBoosterOnlyWhenItFinished) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(game.press("adBooster1"));
    // Skipping closes the video before its end, so the label stays at Watch Ads and nothing is
    // granted.
    ASSERT_TRUE(game.runUntil([&] { return game.exists("rewardedVideoSkipBtn"); }, 2));
    ASSERT_TRUE(game.press("rewardedVideoSkipBtn"));
    game.runFrames(2);
    EXPECT_EQ(game.text("adBooster1/label"), "Watch Ads");
    EXPECT_TRUE(menu()->selection().freeBoosters().empty());
    // A finished video of a placement that is not a booster's changes nothing.
    menu()->onVideoFinish("freeGolds", platform::VideoResult::Finished);
    EXPECT_TRUE(menu()->selection().freeBoosters().empty());

    finishVideo("adBooster1");
    EXPECT_EQ(game.text("adBooster1/label"), "Active");
    EXPECT_EQ(menu()->selection().freeBoosters(), std::vector<std::int32_t>{1});
    // Reported twice, it is still one booster; and it cannot be bought as well.
    menu()->onVideoFinish("freezePullingBooster", platform::VideoResult::Finished);
    EXPECT_EQ(menu()->selection().freeBoosters(), std::vector<std::int32_t>{1});
    // The press is accepted but the bought list stays empty: a booster is either free or bought,
    // not both.
    ASSERT_TRUE(game.press("buyBooster1"));
    EXPECT_TRUE(menu()->selection().boosters().empty());
    // Closing the panel drops both lists and relabels every button.
    ASSERT_TRUE(game.press("buyBooster0"));
    ASSERT_TRUE(game.press("boosterCloseBtn"));
    EXPECT_TRUE(menu()->selection().boosters().empty());
    EXPECT_TRUE(menu()->selection().freeBoosters().empty());
    EXPECT_EQ(game.text("adBooster1/label"), "Watch Ads");
    EXPECT_EQ(game.text("buyBooster0/label"), "Buy 34 gold");
    // Once slid away the panel is off the screen altogether.
    game.runSeconds(0.5);
    EXPECT_FALSE(game.active("boosterPanel"));
}

// Three presses of Back go through three states: the first only closes the panel, the second opens
// the quit question, and the third answers it with No.
TEST_F(MainMenu, BackClosesThePanelFirstThenAsksToQuit) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    ASSERT_TRUE(openPanel());
    game.back();
    EXPECT_FALSE(menu()->boosterPanelOpen());
    EXPECT_FALSE(game.active("errorPopup"));
    // The panel counts as closed at once but still has to slide away, so the second Back waits for
    // that.
    game.runSeconds(0.5);
    game.back();
    ASSERT_TRUE(popupSays("errorPopup", "Do You Want To Quit Quorvi?"));
    EXPECT_EQ(game.text("errorPopup/Frame/yesBtn/label"), "Yes");
    EXPECT_EQ(game.text("errorPopup/Frame/cancelBtn/label"), "No");
    // Back again is "No".
    game.back();
    EXPECT_FALSE(game.active("errorPopup"));
    // The figure has to be visible again once the dialog is gone.
    EXPECT_TRUE(game.active("mainCharacter"));
    EXPECT_FALSE(game.engine().quitRequested());
}

// The booster refusal and the quit question share one errorPopup and its yesBtn. This test shows
// the refusal first, so a handler left over from it would start a video when the player agrees to
// quit.
TEST_F(MainMenu, TheQuitDialogAfterANotEnoughGoldPopupQuitsAndShowsNoVideo) {
    signedIn({.username = "ann", .level = 1, .coin = 40});
    ASSERT_TRUE(openFilledMenu());
    ASSERT_TRUE(openPanel());
    // 40 gold opens the panel, but a booster would leave 6, less than the entry fee of 20, so the
    // refusal appears.
    ASSERT_TRUE(game.press("buyBooster3"));
    ASSERT_TRUE(popupSays("errorPopup", "Oops"));
    ASSERT_TRUE(game.press("errorPopup/Frame/cancelBtn"));
    ASSERT_TRUE(game.press("boosterCloseBtn"));
    game.runSeconds(0.5);
    game.back();
    ASSERT_TRUE(popupSays("errorPopup", "Do You Want To Quit Quorvi?"));
    ASSERT_TRUE(game.press("errorPopup/Frame/yesBtn"));
    EXPECT_TRUE(game.engine().quitRequested());
    EXPECT_FALSE(game.exists("rewardedVideoOverlay"));
}

// A start counts only with status 200, no maintenance and a battle id that is not empty. Each
// refusal breaks one of these, and the second shows that maintenance wins even when an id is
// present.
TEST_F(MainMenu, TheBotMatchStartsOnlyOnARealBattle) {
    struct Case {
        const char* reply;
        const char* title;
        const char* message;
    } refusals[] = {
        {R"({"status":403,"message":"Not enough gold"})", "Ooops!", "Not enough gold"},
        {R"({"status":200,"battleId":"b-1","haveMaintenance":true})", "Maintenance Break!",
         "Quorvi is under maintenance,We will be back soon."},
        {R"({"status":200,"message":"no battle","battleId":""})", "Ooops!", "no battle"},
    };
    for (const auto& c : refusals) {
        signedIn();
        ASSERT_TRUE(openFilledMenu());
        api.reply("/api/player/game/started", {.body = c.reply});
        // The mode arrow is pressed in each round because the menu is opened anew and starts in
        // online mode.
        ASSERT_TRUE(game.press("nextModeBtn"));
        ASSERT_TRUE(openPanel());
        ASSERT_TRUE(game.press("buyBooster2"));
        ASSERT_TRUE(game.press("boosterPlayBtn"));
        // Disabled from the press until the answer.
        EXPECT_FALSE(game.interactable("boosterPlayBtn"));
        ASSERT_TRUE(until([&] { return game.active("warningPopup"); })) << c.reply;
        EXPECT_TRUE(popupSays("warningPopup", c.title)) << c.reply;
        EXPECT_EQ(game.text("warningPopup/Frame/message"), c.message);
        EXPECT_TRUE(game.interactable("boosterPlayBtn"));
        EXPECT_EQ(game.sceneName(), "MainMenu");
        // A refused start must leave no battle id behind, not even the b-1 sent with the
        // maintenance reply.
        EXPECT_FALSE(LocalTempBattleData::BattleId().has_value());
    }
    const auto requests = api.requests();
    // The last request is the start from the third refusal. Its cost of 34 is the booster alone,
    // since a bot match has no entry fee.
    EXPECT_EQ(requests.back().body,
              R"({"boosters":[2],"freeBoosters":[],"hardMode":false,"expectedCost":34})");
    EXPECT_EQ(requests.back().header("authorization"), "Bearer token-1");

    // The new reply replaces the refusal for the same path. The menu is not reopened, so this also
    // shows that a start can be tried again after a refusal.
    api.reply("/api/player/game/started",
              {.body = R"({"status":200,"battleId":"b-7","boosters":[2]})"});
    ASSERT_TRUE(game.press("warningPopup/Frame/okBtn"));
    game.runSeconds(0.5);
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(game.press("boosterPlayBtn"));
    // Either scene is accepted, because the loading screen may already have given way to the match
    // when the condition is checked.
    ASSERT_TRUE(until(
        [&] { return game.sceneName() == "GameLoading" || game.sceneName() == "GameWithBot"; }));
    EXPECT_EQ(LocalTempBattleData::BattleId(), "b-7");
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{2});
}

TEST_F(MainMenu, TheOnlineStartHandsTheListsToTheMatchmakingScreen) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(game.press("buyBooster3"));
    ASSERT_TRUE(game.press("boosterPlayBtn"));
    // Back while the start is under way takes nothing back.
    game.back();
    EXPECT_TRUE(menu()->boosterPanelOpen());
    // Without a game server the matchmaking screen goes straight back: look at every frame.
    ASSERT_TRUE(game.runUntil([&] { return game.sceneName() == "MatchMaking"; }, 3));
    // Bought and free boosters are handed over as two separate lists through LocalTempBattleData,
    // and the free one must be empty here, not missing a reset.
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{3});
    EXPECT_EQ(LocalTempBattleData::FreeBoosters(), std::vector<std::int32_t>{});
    // By now a tutorial record exists with all four flags set, and a missing one would fail the
    // comparison. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(LocalStorage::readTutorialStateData(),
              (LocalTutorialStateData{true, true, true, true}));
}

TEST_F(MainMenu, RewardsComeFirstOneAtATimeThenThePromo) {
    // The rewards are static state and must be set before the menu opens, as its filling is what
    // shows them. With promoSeen false the promo is due too, so the test can see that it waits for
    // the rewards.
    signedIn({}, /*promoSeen=*/false);
    PlayerRewarsPopup::IsShown() = true;
    PlayerRewarsPopup::NewLevel() = 3;
    PlayerRewarsPopup::NewHeros() = {"zombie", "pirate"};
    ASSERT_TRUE(openFilledMenu());
    game.runSeconds(0.5);
    EXPECT_TRUE(game.active("popUpLevelUp"));
    EXPECT_EQ(game.text("popUplevelNumberText"), "3");
    EXPECT_FALSE(game.active("promoAdObject"));
    ASSERT_TRUE(game.press("popupLevelUpBtn"));
    EXPECT_TRUE(game.active("popUpNewHeros"));
    EXPECT_EQ(game.text("popUpNewHerosName"), "Zombie");
    ASSERT_TRUE(game.press("popUpNewHerosBtn"));
    EXPECT_EQ(game.text("popUpNewHerosName"), "Pirate");
    // One press must move on by one hero. A handler added for each hero would pile up, and a
    // single press would then skip names.
    EXPECT_EQ(game.find<engine::Button>("popUpNewHerosBtn")->onClick().size(), 1u);
    ASSERT_TRUE(game.press("popUpNewHerosBtn"));
    EXPECT_FALSE(game.active("popUpNewHeros"));
    EXPECT_FALSE(PlayerRewarsPopup::IsShown());
    // Then the promo, once per login.
    EXPECT_TRUE(game.active("promoAdObject"));
    // The flag is written to the saved login, which is why the menu opened again below shows no
    // promo.
    EXPECT_TRUE(LocalStorage::readAuthData()->isPromoPackShow);
    ASSERT_TRUE(game.press("promoCloseBtn"));
    EXPECT_FALSE(game.active("promoAdObject"));
    EXPECT_TRUE(game.active("mainCharacter"));
    ASSERT_TRUE(openFilledMenu());
    EXPECT_FALSE(game.active("promoAdObject"));
}

TEST_F(MainMenu, AMissingTutorialRecordCountsAsFinished) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    // Without a record there is no hint and the hero list is open, so a player whose file is gone
    // is not sent through the tutorial again.
    EXPECT_FALSE(game.active("generalSpeech"));
    EXPECT_TRUE(game.interactable("herosBtn"));
    // Half-way through the tutorial: the play hint, and the hero list waits.
    LocalStorage::saveTutorialStateData([] {}, true, true, true, false);
    ASSERT_TRUE(openFilledMenu());
    EXPECT_TRUE(game.active("generalSpeech"));
    EXPECT_NE(game.text("speechText").find("«PLAY»"), std::string::npos);
    EXPECT_FALSE(game.interactable("herosBtn"));
    EXPECT_TRUE(game.active("tutorialPlayPanelImg"));
}

TEST_F(MainMenu, AFillAgainReplacesTheButtonsHandlers) {
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    // With the fill from opening the menu this makes three, yet each button must keep one handler.
    // With three, one press on an arrow or on play would act three times.
    menu()->loadMainUi({});
    menu()->loadMainUi({});
    for (const char* b : {"herosBtn", "shopBtn", "playBtn", "boosterPlayBtn", "nextModeBtn"})
        EXPECT_EQ(game.find<engine::Button>(b)->onClick().size(), 1u) << b;
}

TEST_F(MainMenu, AMenuGoneHearsNoMoreOfTheVideoService) {
    auto* video =
        dynamic_cast<platform::StandInRewardedVideo*>(platform::RewardedVideo::instance());
    ASSERT_NE(video, nullptr);
    const auto listeners = video->listenerCount();
    signedIn();
    ASSERT_TRUE(openFilledMenu());
    EXPECT_EQ(video->listenerCount(), listeners + 1);
    ASSERT_TRUE(openPanel());
    // The connection may replace the menu at any time, without the menu's own way out.
    ASSERT_TRUE(game.open("Profile"));
    EXPECT_EQ(video->listenerCount(), listeners);
    // A video is played to its end after the menu is gone. Had the menu stayed registered, the
    // result would be delivered to an object that no longer exists.
    video->show("extraPowerBooster");
    ASSERT_TRUE(game.runUntil([&] { return game.active("rewardedVideoCloseBtn"); }, 10));
    ASSERT_TRUE(game.press("rewardedVideoCloseBtn"));
    game.runFrames(2);
    EXPECT_EQ(game.sceneName(), "Profile");
}

TEST_F(MainMenu, APlaceholderScreenLeadsBackToTheMainMenuByButtonOrKey) {
    signedIn();
    // The probe scene is registered only here and uses the shared placeholder layout. Both ways
    // out, the button and the Back key, have to reach the main menu.
    game.engine().scenes().registerScene("PlaceholderProbe", "scenes/Placeholder.json", {});
    for (bool byKey : {false, true}) {
        ASSERT_TRUE(game.open("PlaceholderProbe"));
        if (byKey)
            game.back();
        else
            ASSERT_TRUE(game.press("backBtn"));
        ASSERT_TRUE(until([&] { return game.sceneName() == "MainMenu"; }, 5)) << byKey;
    }
}

TEST_F(MainMenu, TheHerosFigureIsLoadedOnceThenReusedOnItsMark) {
    signedIn({.username = "ann", .level = 2, .heroName = "witch"});
    // This flag asks the menu to load the figure of the selected hero; the menu clears it once
    // that is done.
    PlayerSelectedHero::IsSelected() = true;
    ASSERT_TRUE(openFilledMenu());
    game.runFrames(2);
    // The pointer is used again after the menu has been reopened, so the test relies on the scene
    // controller outliving a change of scene.
    auto* navigation = SceneController::Instance();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(navigation->getCurrentAnimator());
    EXPECT_FALSE(PlayerSelectedHero::IsSelected());
    const auto loaded = navigation->getCurrentAnimator();
    const auto home = game.position("mainCharacter");
    // Moved by anything, the reused figure goes back to the stage's mark with the same set.
    ASSERT_TRUE(openFilledMenu());
    game.object("mainCharacter")->setPosition(9, 9);
    menu()->loadMainUi({});
    // The same set as before means that the figure was reused. Its position must be the one noted
    // in home, not the 9, 9 it was moved to.
    EXPECT_EQ(game.find<engine::Animator>("mainCharacter")->animationSet(), loaded);
    EXPECT_FLOAT_EQ(game.x("mainCharacter"), home.x);
    EXPECT_FLOAT_EQ(game.y("mainCharacter"), home.y);
    // A hero the game does not know keeps what the figure has and loads nothing.
    signedIn({.username = "ann", .level = 2, .heroName = "dragon"});
    PlayerSelectedHero::IsSelected() = true;
    ASSERT_TRUE(openFilledMenu());
    game.runFrames(2);
    // The flag was set again, but for an unknown name the earlier set stays current, and the
    // loading text must not be left on the screen.
    EXPECT_EQ(navigation->getCurrentAnimator(), loaded);
    EXPECT_FALSE(game.active("mainCharacterLoadingText"));
}

}  // namespace
}  // namespace game::testing
