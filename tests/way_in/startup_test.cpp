// Start-up against the scripted web API: the internet check, the version replies, the three
// loading steps and their failures, the settings applied and the tutorial begun.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/furniture/speech_bubble.h"
#include "scripted_way_in.h"

namespace game::testing {
namespace {

// Runs the start-up checks by opening the main menu against scripted replies and watches which
// popup, scene or stored file comes of it. The internet page is asked for first, then the version,
// then the player's data, with the profile before the heroes. Replies must be scripted before
// start, because opening the scene sets the requests going. Since signedIn marks the checks of
// this run as passed, a test that uses it sets IsFirstTime back to true before starting.
class Startup : public ScriptedWayIn {
protected:
    // Returns once the scene is open, not when the checks are done; the tests wait for the outcome
    // themselves.
    void start() { ASSERT_TRUE(game.open("MainMenu")); }
    // Several failures share the title "Something went wrong!", so tests that need to tell them
    // apart also compare popupMessage.
    bool popupUp(const std::string& title) {
        return until([&] { return popupSays("startupWarningPopup", title); }, 15);
    }
    std::string popupMessage() { return game.text("startupWarningPopup/Frame/message"); }
};

// The loading screen's bar moves through its first second instead of sitting at 0%, never
// shows more than 45 before its "100%" (replaced by the menu in that frame), and reaches the
// menu.
TEST_F(Startup, TheLoadingBarMovesThroughTheWaitAndThenOpensTheMenu) {
    ASSERT_TRUE(game.open("FirstLoading"));
    std::vector<int> shown;
    until([&] {
        if (game.sceneName() != "FirstLoading") return true;
        const std::string text = game.text("loadingNumber");
        if (text != "100%") shown.push_back(std::stoi(text));
        return false;
    });
    EXPECT_EQ(game.sceneName(), "MainMenu");
    ASSERT_GT(shown.size(), 30u);  // a second of frames
    EXPECT_EQ(shown.front(), 0);
    EXPECT_GT(shown[shown.size() / 2], 10);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LE(shown.back(), 45);
}

TEST_F(Startup, APageWithoutTheMarkOrWithStatus299MeansNoInternetAndClearsNothing) {
    // The first page lacks the mark, the second has it but comes with status 299: the mark and the
    // status must both be right.
    const fixtures::ScriptedReply pages[] = {
        {.body = "<html><head><title>Hotel wifi login</title></head>", .contentType = "text/html"},
        {.status = 299, .body = kInternetPage, .contentType = "text/html"},
    };
    for (const auto& page : pages) {
        signedIn();
        PlayerGameData::IsFirstTime() = true;
        api.reply("/", page);
        start();
        ASSERT_TRUE(popupUp("No Internet Connection!")) << page.status;
        EXPECT_EQ(popupMessage(), "Please make sure that you are connected to wifi or mobile data");
        // Being offline says nothing about the account, so the stored profile has to survive.
        EXPECT_TRUE(LocalStorage::readPlayerData());
        EXPECT_FALSE(game.active("mainCharacter"));
    }
}

TEST_F(Startup, ThePageIsFetchedOffTheMainThread) {
    api.reply("/", {.body = kInternetPage, .contentType = "text/html", .delaySeconds = 3});
    start();
    ASSERT_TRUE(api.waitForRequests(1));
    // Frames go on while the page is on its way; a fetch on the main thread would have held
    // these frames until the answer and then gone on to the version check.
    game.runFrames(5);
    for (const auto& r : api.requests())
        EXPECT_EQ(r.target, "/");
    EXPECT_FALSE(game.active("startupWarningPopup"));
}

TEST_F(Startup, AnUpdateAndAMaintenanceTogetherShowOnlyTheUpdate) {
    api.reply(
        "/api/app/version/check",
        {.body = R"({"status":200,"haveUpdate":true,"haveMaintenance":true,"isFirstTime":true})"});
    start();
    ASSERT_TRUE(popupUp("New Update Available!"));
    EXPECT_EQ(popupMessage(), "Donwload the lastest Quorvi game from app store");
    game.runSeconds(0.5);
    EXPECT_EQ(game.sceneName(), "MainMenu");
    // Its OK starts the checks again from the top.
    const auto before = api.requests().size();
    ASSERT_TRUE(game.press("startupWarningPopup/Frame/okBtn"));
    ASSERT_TRUE(until([&] { return api.requests().size() >= before + 2; }));
}

TEST_F(Startup, AFirstRunOpensTheTrainingEvenWithAStoredLoginAndDeletesNothing) {
    signedIn();
    PlayerGameData::IsFirstTime() = true;
    // A half-finished record, stored so that its survival can be checked below.
    LocalStorage::saveTutorialStateData([] {}, true, false, false, false);
    api.reply("/api/app/version/check", {.body = R"({"status":200,"isFirstTime":true})"});
    start();
    ASSERT_TRUE(until([&] { return game.sceneName() == "GameTraining"; }));
    EXPECT_TRUE(LocalStorage::readPlayerData());
    EXPECT_TRUE(LocalStorage::readAuthData());
    EXPECT_TRUE(LocalStorage::readTutorialStateData());
}

TEST_F(Startup, ARefusedStepClearsTheDataFilesAndShowsTheServersWords) {
    struct Case {
        const char* path;
        const char* body;
        const char* message;
    } cases[] = {
        {"/api/hero", R"({"status":200,"message":"No heroes yet","heros":[]})", "No heroes yet"},
        {"/api/player/shop",
         R"({"status":200,"message":"Shop closed","golds":[{"id":"x","amount":5}],"heros":[{"id":"h"}],"packs":[{"id":"p"}]})",
         "Shop closed"},
        {"/api/player/profile", R"({"status":404,"message":"No such player"})", "No such player"},
    };
    for (const auto& c : cases) {
        signedIn();
        PlayerGameData::IsFirstTime() = true;
        LocalStorage::saveTutorialStateData([] {}, true, true, true, true);
        api.reply(c.path, {.body = c.body});
        start();
        ASSERT_TRUE(popupUp("Something went wrong!")) << c.path;
        EXPECT_EQ(popupMessage(), c.message);
        EXPECT_FALSE(LocalStorage::readPlayerData()) << c.path;
        EXPECT_FALSE(LocalStorage::readHerosData()) << c.path;
        EXPECT_FALSE(LocalStorage::readShopData()) << c.path;
        EXPECT_FALSE(LocalStorage::readTutorialStateData()) << c.path;
        // Only a refused login (401) forgets the login.
        EXPECT_TRUE(LocalStorage::readAuthData()) << c.path;
        api.reply("/api/hero",
                  {.body = R"({"status":200,"heros":[{"id":"hero-boy","name":"boy"}]})"});
        api.reply("/api/player/shop",
                  {.body = R"({"status":200,"gems":[{"id":"g1","amount":20}]})"});
        api.reply(
            "/api/player/profile",
            {.body = R"({"status":200,"player":{"username":"ann","level":1,"xp":20,"coin":250}})"});
    }
}

TEST_F(Startup, AFailedRequestShowsTheErrorPopupWithTheSupportAddress) {
    signedIn();
    PlayerGameData::IsFirstTime() = true;
    // The connection ends without an answer, so there are no server words to show and the popup is
    // built from the request's error.
    api.reply("/api/player/profile", {.dropConnection = true});
    start();
    ASSERT_TRUE(popupUp("Something went wrong!"));
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test; the error text after it may vary.
    EXPECT_EQ(popupMessage().rfind("Don't Worry just sending us a screenshot of this error to " +
                                       Config::current().supportEmail + " ERROR: ",
                                   0),
              0u)
        << popupMessage();
    EXPECT_TRUE(LocalStorage::readAuthData());
}

TEST_F(Startup, ThePopupTriesAgainByItselfBackAsksToQuitAndTheStoredProfileShowsMeanwhile) {
    signedIn({.username = "ann", .level = 3, .xp = 40, .heroName = "boy", .coin = 290, .gem = 7});
    PlayerGameData::IsFirstTime() = true;
    api.reply("/", {.body = "<html>captive portal</html>", .contentType = "text/html"});
    start();
    game.runFrames(1);
    EXPECT_EQ(game.text("coinAmount"), "290");
    EXPECT_EQ(game.text("gemAmount"), "7");
    EXPECT_EQ(game.text("username"), "ann");
    ASSERT_TRUE(popupUp("No Internet Connection!"));
    // Back asks whether to quit; "No" leaves the popup up, still trying.
    game.back();
    ASSERT_TRUE(popupSays("errorPopup", "Do You Want To Quit Quorvi?"));
    EXPECT_TRUE(game.active("startupWarningPopup"));
    game.back();
    EXPECT_FALSE(game.active("errorPopup"));
    EXPECT_TRUE(game.active("startupWarningPopup"));
    EXPECT_FALSE(game.engine().quitRequested());
    // The network comes back: the next round by itself gets through, without an OK.
    api.reply("/", {.body = kInternetPage, .contentType = "text/html"});
    ASSERT_TRUE(until([&] { return menuFilled(); }, 20));
    EXPECT_FALSE(game.active("startupWarningPopup"));
    EXPECT_TRUE(game.active("mainCharacter"));
    EXPECT_FALSE(PlayerGameData::IsStartupUnfinished());
}

TEST_F(Startup, AMenuAfterAStartUpCutShortCompletesItFromTheLoginOn) {
    // The version check passed, then the connection took the run into a battle: the files it
    // cleared are still missing, the mute was never applied.
    signedIn();
    PlayerGameData::IsStartupUnfinished() = true;
    LocalStorage::saveSettingData([] {}, true, false);
    game.engine().setAudioPaused(false);
    start();
    ASSERT_TRUE(until([&] { return menuFilled(); }));
    EXPECT_TRUE(game.engine().audioPaused());
    EXPECT_TRUE(LocalStorage::readShopData());
    EXPECT_TRUE(LocalStorage::readHerosData());
    EXPECT_FALSE(PlayerGameData::IsStartupUnfinished());
    for (const auto& r : api.requests())
        EXPECT_NE(r.target, "/api/app/version/check");
    // The next menu of the run fills at once, asking nothing.
    const auto asked = api.requests().size();
    ASSERT_TRUE(openFilledMenu());
    EXPECT_EQ(api.requests().size(), asked);
}

TEST_F(Startup, TheMuteSettingIsAppliedBothWays) {
    for (bool muted : {true, false}) {
        signedIn();
        PlayerGameData::IsFirstTime() = true;
        LocalStorage::saveSettingData([] {}, muted, false);
        // Set to the opposite of the expected state first, so that the check cannot pass unless
        // start-up really applied the setting.
        game.engine().setAudioPaused(!muted);
        start();
        ASSERT_TRUE(until([&] { return menuFilled(); })) << muted;
        EXPECT_EQ(game.engine().audioPaused(), muted);
    }
}

TEST_F(Startup, TheStoredMuteHoldsFromTheLoadingScreenOn) {
    LocalStorage::saveSettingData([] {}, true, false);
    game.engine().setAudioPaused(false);
    ASSERT_TRUE(game.open("FirstLoading"));
    game.runFrames(1);
    EXPECT_TRUE(game.engine().audioPaused());
}

TEST_F(Startup, ANewAccountsStartingProfileBeginsTheTutorialAtItsFirstHint) {
    // Stores a login but no profile. The scripted default profile, level 1 with 20 experience and
    // 250 gold, is exactly the starting one.
    LocalStorage::saveAuthData([] {}, "token-1", true, true, false);
    start();
    ASSERT_TRUE(until([&] { return menuFilled(); }));
    const auto tutorial = LocalStorage::readTutorialStateData();
    ASSERT_TRUE(tutorial);
    // A default record has no step done yet, which is why the hint about the heroes comes first.
    EXPECT_EQ(*tutorial, LocalTutorialStateData{});
    EXPECT_TRUE(game.active("generalSpeech"));
    EXPECT_NE(game.text("speechText").find("«HEROS»"), std::string::npos);
    EXPECT_TRUE(game.active("tutorialPanelImg"));
    EXPECT_EQ(menu()->speechState(), 1);
}

TEST_F(Startup, AReplyAfterTheMenuWasReplacedStoresTheProfileAndGoesNoFurther) {
    signedIn();
    PlayerGameData::IsFirstTime() = true;
    api.reply("/api/player/profile",
              {.body = R"({"status":200,"player":{"username":"late","level":2,"coin":90}})",
               .delaySeconds = 1});
    start();
    ASSERT_TRUE(until([&] {
        for (const auto& r : api.requests())
            if (r.target == "/api/player/profile") return true;
        return false;
    }));
    // The connection may route elsewhere while the profile is on its way (to a screen that
    // asks the web API nothing itself).
    game.engine().scenes().registerScene("Elsewhere", "scenes/Placeholder.json", {});
    ASSERT_TRUE(game.open("Elsewhere"));
    ASSERT_TRUE(until([&] {
        auto stored = LocalStorage::readPlayerData();
        return stored && stored->player.username == "late";
    }));
    game.runSeconds(0.5);
    EXPECT_EQ(game.sceneName(), "Elsewhere");
    for (const auto& r : api.requests())
        EXPECT_NE(r.target, "/api/hero");
}

}  // namespace
}  // namespace game::testing
