// The layout lint over every scene of the game, each in its sample states: empty and filled,
// every popup and panel open, with the longest names and large numbers. A finding names the
// object and what is wrong with it; the test prints every finding of a scene at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "app/registry/register_game.h"
#include "app/sandbox/register_sandbox.h"
#include "engine/button.h"
#include "engine/scroll_view.h"
#include "game/match/bot_match_sample.h"
#include "game/screens/heroes/hero_sample.h"
#include "game/screens/main_menu/menu_sample.h"
#include "game/screens/shop/shop_sample.h"
#include "game/state/local_state/local_state.h"
#include "layout_lint.h"
#include "tests/match/report_fixture.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {
namespace {

// The longest name the server takes (16), of wide letters, and numbers far beyond a new player's.
const std::string kLongName = "WOLFGANG_MOZART7";

// Gathers findings from every state a test puts the game in and fails once, in TearDown. A test
// can therefore go on after a bad state, and one that returns early still has its earlier findings
// printed.
class LayoutLintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fonts are SDL's; no window is opened.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // No subsystem is started. The hint has to be set before anything brings up video, so it
        // comes first.
        SDL_Init(0);
    }

    // The setup callback registers the component types of the game and the sandbox with the
    // engine, so scenes of both can be opened.
    LayoutLintTest()
        : game_({.setup =
                     [](engine::Engine& e) {
                         registerGame(e);
                         registerSandbox(e);
                     }}),
          api_(game_) {
        // Changes a copy of the current settings and installs it whole, before a test body opens
        // its first scene.
        Config config = Config::current();
        // The game server is nowhere: the menu stays offline, whatever runs on this machine.
        config.wsUrl = "ws://127.0.0.1:9";
        Config::install(config);
    }

    // Opens a scene and lets it settle; false (with a failure) when it does not open.
    bool open(const std::string& scene, double seconds = 1) {
        // ADD_FAILURE does not end the test, so callers have to look at the result before they
        // lint.
        if (!game_.open(scene)) {
            ADD_FAILURE() << scene << " does not open";
            return false;
        }
        // With 0 seconds the caller sees the scene as it has just opened, before it can move on by
        // itself.
        game_.runSeconds(seconds);
        return true;
    }
    // The lint judges positions as they are at that moment, so tests let the game run on after a
    // press that opens something.
    void settle(double seconds = 1) { game_.runSeconds(seconds); }
    void lint(const std::string& state) {
        for (std::string& f : lint_.check(game_, state))
            findings_.push_back(std::move(f));
    }
    // A press on a button that would wait for a server (the menu's play button).
    void pressEvenIfWaiting(const std::string& name) {
        // A missing button is passed over here; the press below then fails and names it.
        if (auto* button = game_.find<engine::Button>(name)) button->setInteractable(true);
        EXPECT_TRUE(game_.press(name)) << name;
    }
    // An EXPECT and not an ASSERT, so one failed press does not keep the later states from being
    // linted.
    void press(const std::string& name) { EXPECT_TRUE(game_.press(name)) << name; }
    void scroll(const std::string& view, float pixels) {
        if (auto* v = game_.find<engine::ScrollView>(view)) v->setScroll(pixels);
    }
    // Changes five fields of the stored player, or of a new one if none is stored, and saves it.
    // Callers open a scene afterwards, so that it is built from these values.
    void longNamesAndLargeNumbers() {
        auto stored = LocalStorage::readPlayerData();
        Player p = stored ? stored->player : Player{};
        p.username = kLongName;
        p.coin = 1234567;
        p.gem = 98765;
        p.level = 99;
        p.xp = 3959;
        LocalStorage::savePlayerData({}, p);
    }

    void TearDown() override {
        // Read once at the end, so it covers every scene the test has opened, and while game_
        // still exists.
        for (std::string& line : lint::LayoutLint::missingNamesInLog(game_.log()))
            findings_.push_back("log: " + line);
        std::string all;
        for (const auto& f : findings_)
            all += "\n  " + f;
        EXPECT_TRUE(findings_.empty()) << findings_.size() << " layout findings:" << all;
    }

    // The order of the members matters: the data directory is made before the game and outlives
    // it, and api_ is built from game_, so it must follow it.
    TempDataDir dir_;
    engine::Harness game_;
    WebApiFixture api_;
    lint::LayoutLint lint_{engine::ContentPaths::defaults()};
    std::vector<std::string> findings_;
};

// Needs no open scene; the findings still go through the common check in TearDown.
TEST_F(LayoutLintTest, ContentFilesNameOnlyPicturesAndAnimationsThatExist) {
    for (std::string& f : lint_.checkContentFiles())
        findings_.push_back(std::move(f));
}

TEST_F(LayoutLintTest, LoadingScreenAndPlaceholder) {
    // Each scene has its own condition, so one that fails to open does not keep the other from
    // being linted.
    if (open("FirstLoading", 0.5)) lint("loading");
    if (open("Placeholder", 0.2)) lint("placeholder");
}

TEST_F(LayoutLintTest, MainMenu) {
    // Samples have to be prepared before the scene is opened, here and in the other tests.
    prepareBotMatchSample(std::vector<std::int32_t>{});
    prepareMainMenuSample("");
    if (!open("MainMenu")) return;
    lint("filled");
    // With the server out of reach the button may be waiting and refuse an ordinary press.
    pressEvenIfWaiting("playBtn");
    settle();
    lint("booster panel");
    for (const char* booster : {"buyBooster0", "buyBooster1", "buyBooster2"})
        press(booster);
    lint("boosters bought");
    press("boosterCloseBtn");
    settle();
    game_.back();
    settle(0.5);
    lint("quit dialog");

    longNamesAndLargeNumbers();
    // Opened again so that the menu is built from the player just saved.
    if (!open("MainMenu")) return;
    lint("long name, large numbers");
    press("nextModeBtn");
    pressEvenIfWaiting("playBtn");
    settle();
    lint("booster panel, large numbers");
}

TEST_F(LayoutLintTest, MainMenuPopups) {
    prepareBotMatchSample(std::vector<std::int32_t>{});
    prepareMainMenuSample("rewards");
    if (!open("MainMenu")) return;
    lint("level-up popup");
    // Closing the first popup leads to the second, so both are linted from one opening.
    press("popupLevelUpBtn");
    settle();
    lint("new hero popup");
    // The flag is static and does not belong to the scene, so it is cleared by hand before the
    // menu is opened again.
    PlayerRewarsPopup::IsShown() = false;

    // Too little gold: a booster's offer of a video, and the online match's warning.
    auto stored = LocalStorage::readPlayerData();
    // Read without a test for presence: the sample prepared above must have stored a player.
    Player poor = stored->player;
    poor.coin = 30;
    LocalStorage::savePlayerData({}, poor);
    if (!open("MainMenu")) return;
    press("nextModeBtn");
    pressEvenIfWaiting("playBtn");
    settle();
    press("buyBooster0");
    settle();
    lint("booster error popup");
    // Two amounts for two warnings: with 30 in the next mode the booster panel still opens and the
    // purchase is refused, while with 5 pressing play leads to the warning itself.
    poor.coin = 5;
    LocalStorage::savePlayerData({}, poor);
    if (!open("MainMenu")) return;
    pressEvenIfWaiting("playBtn");
    settle();
    lint("not enough gold");

    prepareMainMenuSample("promo");
    if (!open("MainMenu")) return;
    lint("promo");
    prepareMainMenuSample("tutorial");
    if (!open("MainMenu")) return;
    lint("tutorial hint");
}

TEST_F(LayoutLintTest, AccountScreen) {
    // Set before the button is pressed, since the press sends the request. The two literals join
    // into one JSON text whose long message puts the popup's text box to the test.
    api_.server.reply("/api/auth/login",
                      {.body = R"({"status":401,"message":"Too many failed logins from this )"
                               R"(address. Try again later"})"});
    if (!open("Auth")) return;
    lint("login page");
    press("logInBtn");
    // The answer comes from a server, so the test waits for the popup itself, with a limit of 10,
    // and then lets it settle.
    pumpUntil(
        game_, [&] { return game_.active("warningPopup"); }, 10);
    settle(0.5);
    lint("refusal");
    press("warningPopup/Frame/okBtn");
    press("goToRegisterBtn");
    settle(0.5);
    lint("registration page");
    // type() names no field, so the press before it chooses where the text goes.
    game_.press("signUpCard/usernameInput");
    game_.type(kLongName);
    game_.press("signUpCard/emailInput");
    game_.type("wolfgang.amadeus.mozart@example.org");
    lint("registration filled");
}

TEST_F(LayoutLintTest, Settings) {
    prepareBotMatchSample(std::vector<std::int32_t>{});
    longNamesAndLargeNumbers();
    if (!open("Setting")) return;
    lint("large numbers");
    press("toggleSFX");
    settle();
    lint("sound off");
    press("creditsBtn");
    // Longer than the usual second, so that the credits are under way when they are linted.
    settle(3);
    lint("credits");
    press("creditsCloseBtn");
    press("accountBtn");
    settle(0.5);
    lint("log out");
}

TEST_F(LayoutLintTest, Shop) {
    prepareShopSample();
    if (!open("Shop")) return;
    // Rows outside the scroll view leave neither a text nor a press area in the lint's records, so
    // the catalogue is linted at four positions.
    for (float at : {0.0f, 500.0f, 1000.0f, 1600.0f}) {
        scroll("shopScroll", at);
        lint("catalogue at " + std::to_string(static_cast<int>(at)));
    }
    // `scroll` brings the box into view before it is pressed, and `cancel` is a path because one
    // of the boxes opens a different popup.
    struct Box {
        const char* box;
        float scroll;
        const char* cancel;
    };
    for (const Box& b : {Box{"goldBox1", 0, "popUpObj/Frame/cancelBtn"},
                         Box{"gemBox2", 0, "popUpObj/Frame/cancelBtn"},
                         Box{"heroBox1", 500, "popUpObj/Frame/cancelBtn"},
                         Box{"maxHeroBox0", 1000, "popUpHeroMaxObj/Frame/cancelBtn"},
                         Box{"packBox0", 1600, "popUpObj/Frame/cancelBtn"}}) {
        scroll("shopScroll", b.scroll);
        press(b.box);
        settle(0.5);
        lint(std::string("popup of ") + b.box);
        // Closes the popup before the next round, or it would lie over the next box.
        press(b.cancel);
    }
    // The store stand-in refuses: the warning over the popup.
    scroll("shopScroll", 0);
    press("gemBox0");
    settle(0.5);
    press("popUpObj/Frame/buyBtn");
    settle(0.5);
    lint("refusal");
    longNamesAndLargeNumbers();
    if (!open("Shop")) return;
    lint("large numbers");
}

TEST_F(LayoutLintTest, HeroScreens) {
    prepareHeroScreensSample("boy");
    if (!open("SelectChar")) return;
    lint("hero list");
    // A full path, because other heroes in the list can have a button of the same name.
    press("Canvas/Heroes/pirate/buyWithCoin");
    settle(0.5);
    lint("buy popup");
    // open() is given no hero: the sample's key decides whose page appears, so it is prepared anew
    // before each opening.
    for (const char* key : {"boy", "zombie", "rostam", "pirate", "ninja"}) {
        prepareHeroScreensSample(key);
        if (!open("Character")) return;
        lint(std::string("hero page ") + key);
    }
    prepareHeroScreensSample("boy");
    if (!open("Character")) return;
    press("upgradeBtn");
    settle(0.5);
    lint("upgrade popup");
    prepareHeroScreensSample("pirate");
    if (!open("Character")) return;
    press("Canvas/InfoPanel/UIBtn/buyWithCoin");
    settle(0.5);
    lint("buy popup");
    prepareHeroScreensSample("boy,tutorial");
    if (!open("SelectChar")) return;
    press("Canvas/Heroes/boy/portrait");
    lint("hero list tutorial");
    prepareHeroScreensSample("boy,tutorial");
    if (!open("Character")) return;
    lint("hero page tutorial");
    longNamesAndLargeNumbers();
    if (!open("SelectChar")) return;
    lint("hero list, large numbers");
}

TEST_F(LayoutLintTest, SocialScreens) {
    prepareBotMatchSample(std::vector<std::int32_t>{});
    longNamesAndLargeNumbers();
    // No replies have been set up yet, so these show the screens as they look without an answer.
    if (open("Profile")) lint("no answer");
    if (open("Ranking")) lint("no answer");
    if (open("Friends")) lint("no answer");

    // The address contains the player's name, so it must match the name that
    // longNamesAndLargeNumbers() has stored.
    api_.server.reply("/api/player/" + kLongName + "/profile",
                      {.body = R"({"status":200,"message":"","player":{"username":")" + kLongName +
                               R"(","level":99,"xp":3959,"heroName":"rostam","totalVictory":12345,)"
                               R"("totalDefeat":9876,"totalDraw":543,"unlockedHerosCount":7,)"
                               R"("power":98765,"timePlayed":1234.5}})"});
    std::string players;
    // Fourteen letters and the numbers 10 to 21 give twelve different names, each of the full 16
    // characters. The xp falls by one per row, from 9999999 to 9999988.
    for (int i = 0; i < 12; ++i)
        players += std::string(i ? "," : "") + R"({"username":")" + kLongName.substr(0, 14) +
                   std::to_string(10 + i) + R"(","level":99,"xp":)" + std::to_string(9999999 - i) +
                   "}";
    api_.server.reply("/api/player/ranking",
                      {.body = R"({"status":200,"message":"","players":[)" + players +
                               R"(],"myRank":123456,"myXp":3959})"});
    api_.server.reply("/api/player/friends",
                      {.body = R"({"status":200,"message":"","friends":[)" + players + "]}"});
    // Opens a screen that asks the server, and lets its answer arrive and fill it.
    auto openAnswered = [&](const char* scene) {
        // Counted before opening, since requests of earlier screens would otherwise satisfy the
        // wait at once.
        const auto before = api_.server.requests().size();
        if (!open(scene, 0)) return false;
        pumpUntil(
            game_, [&] { return api_.server.requests().size() > before; }, 10);
        // A new request shows that the question was asked, not that it was answered. This
        // condition is never true, so the full 0.3 passes and gives the answer time to fill the
        // screen.
        pumpUntil(
            game_, [] { return false; }, 0.3);
        return true;
    };
    if (openAnswered("Profile")) lint("long name, large numbers");
    if (openAnswered("Ranking")) {
        lint("twelve players");
        scroll("scrollRect", 2000);
        lint("twelve players, scrolled");
    }
    if (openAnswered("Friends")) lint("twelve friends");
    // Gives the same address an empty list, so that opening the screen again shows it without
    // friends.
    api_.server.reply("/api/player/friends",
                      {.body = R"({"status":200,"message":"","friends":[]})"});
    if (openAnswered("Friends")) lint("no friends");
}

TEST_F(LayoutLintTest, MatchScreens) {
    prepareBotMatchSample(std::vector<std::int32_t>{0, 1, 2, 3});
    if (open("GameLoading", 0)) lint("loading");
    // The states follow from elapsed time: the intro at 0.5 seconds, the running match 5 later,
    // and the result after another 40.
    if (!open("GameWithBot", 0.5)) return;
    lint("intro");
    settle(5);
    lint("running");
    // The outcome of these presses is not checked: a booster that refuses does not fail the test.
    for (const char* booster : {"booster1", "booster2", "booster3", "booster4"})
        game_.press(booster);
    settle(0.5);
    lint("boosters on");
    settle(40);
    lint("result");

    // Linted right after opening, with no time for the search to go further.
    if (open("MatchMaking", 0)) lint("searching");
    if (open("Game", 0)) lint("online match");
    if (open("Sandbox")) {
        lint("sandbox");
    }
}

TEST_F(LayoutLintTest, Training) {
    if (!open("GameTraining", 0.5)) return;
    lint("welcome");
    // From here on the test depends on how many times the speech must be pressed; a line added to
    // or taken from the training shifts every state after it.
    game_.press("generalSpeech");
    game_.press("generalSpeech");
    settle(0.5);
    lint("tap five times");
    // Five pulls, as the step just linted asks for.
    for (int i = 0; i < 5; ++i)
        game_.press("pullBtn");
    for (int i = 0; i < 4; ++i) {
        game_.press("generalSpeech");
        settle(0.5);
        lint("booster speech " + std::to_string(i + 1));
    }
    for (int i = 0; i < 3; ++i)
        game_.press("generalSpeech");
    // Waits for the booster to accept presses instead of for a fixed time, up to 15 seconds, and
    // takes that as the start of the match.
    game_.runUntil([&] { return game_.interactable("booster1"); }, 15);
    settle(1);
    lint("match");
    settle(40);
    lint("result");
}

}  // namespace
}  // namespace game::testing
