// Lost replies cost a player nothing. Each paying screen is driven as a player would, against
// the real server, through a proxy that loses the paying request's reply after the server has
// acted on it: once (the same key asked again gets the first answer), or on every try (the
// screen asks the server's state what happened). Either way the balances on screen and in the
// save file end as the server's, the purchase is paid once, and no failure is claimed for it.
#include <SQLiteCpp/SQLiteCpp.h>

#include "app/registry/register_game.h"
#include "engine/scroll_view.h"
#include "game/online/connection/connection.h"
#include "game/screens/heroes/hero_controller.h"
#include "game/screens/heroes/hero_list_controller.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/local_state/local_state.h"
#include "platform/ads/rewarded_video.h"
#include "tests/e2e/client_against_server.h"
#include "tests/fixtures/fault_proxy/fault_proxy.h"

namespace game::e2e {
namespace {

const bool kWholeGame =
    (engine::Harness::setDefaultSetup([](engine::Engine& e) { registerGame(e); }), true);

using fixtures::Fault;
using fixtures::FaultPlan;
using fixtures::kEveryTime;

// Short time-outs keep the suite quick: a held reply is lost after a second.
constexpr double kAttemptSeconds = 1.0;

enum class Screen { HeroBuy, HeroUpgrade, ShopBuy, FreeGold, VideoGold, BoosterBuy, MatchEntry };

struct Case {
    const char* name;
    Screen screen;
    FaultPlan fault;
    int times;  // 1: lost once; kEveryTime: lost on every try
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string pathOf(Screen s) {
    switch (s) {
        case Screen::HeroBuy:
            return "/api/hero/buy";
        case Screen::HeroUpgrade:
            return "/api/hero/upgrade";
        case Screen::ShopBuy:
        case Screen::FreeGold:
        case Screen::VideoGold:
            return "/api/player/shop/buy";
        case Screen::BoosterBuy:
        case Screen::MatchEntry:
            return "/api/player/game/started";
    }
    return {};
}

class LostReplies : public ClientAgainstServer, public ::testing::WithParamInterface<Case> {
protected:
    LostReplies() {
        Config config = Config::current();
        config.mainUrl = proxy_.baseUrl() + "/api";
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server_.port()) + "/ws";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(
            game_.engine().poster(),
            platform::HttpClientOptions{.connectTimeoutSeconds = 2,
                                        .totalTimeoutSeconds = kAttemptSeconds}));
        WebApi::setPayingPolicy(
            {.attempts = 3, .attemptSeconds = kAttemptSeconds, .pauseSeconds = 0.2});
    }
    ~LostReplies() override {
        WebApi::setPayingPolicy({});
        Connection::setMainRoom(nullptr);
    }

    // A new account with what the case needs, stored as start-up stores it.
    void newPlayer(const std::string& name, int level, int coin, int gem,
                   const std::string& moreSql = "") {
        const std::string token = signUp(name);
        LocalStorage::saveAuthData({}, token, true, false, true);  // the promotion seen
        // A new account has level 1, 250 gold and 10 gems; anything else is set with the
        // server stopped, as an operator would.
        if (level != 1 || coin != 250 || gem != 10 || !moreSql.empty()) {
            server_.stop();
            {
                SQLite::Database db(server_.databasePath().string(), SQLite::OPEN_READWRITE);
                db.exec("UPDATE accounts SET level = " + std::to_string(level) +
                        ", coin = " + std::to_string(coin) + ", gem = " + std::to_string(gem) +
                        " WHERE username = '" + name + "'");
                if (!moreSql.empty()) db.exec(moreSql);
            }
            ASSERT_TRUE(server_.start()) << server_.firstLine();
        }
        LocalStorage::savePlayerData({}, profile());
        LocalStorage::saveHerosData({}, accepted(get<HeroResponse>(endpoints::kHero)).heros);
        storeShopCatalogue(accepted(get<ShopResponse>(endpoints::kShop)), {});
        LocalStorage::saveTutorialStateData({}, true, true, true, true);
        PlayerGameData::IsFirstTime() = false;
    }

    Hero storedHero(const std::string& key) {
        for (const Hero& h : LocalStorage::readHerosData().value_or(LocalHerosData{}).heros)
            if (h.name == key) return h;
        return {};
    }
    Hero serverHero(const std::string& key) {
        for (const Hero& h : accepted(get<HeroResponse>(endpoints::kHero)).heros)
            if (h.name == key) return h;
        return {};
    }
    Player stored() { return LocalStorage::readPlayerData().value_or(LocalPlayerData{}).player; }
    bool warningUp() { return game_.exists("warningPopup") && game_.active("warningPopup"); }
    std::string warningText() {
        return warningUp() ? game_.text("warningPopup/Frame/message") : std::string();
    }
    // The pills show `coin` and `gem` (their count may still be running).
    bool pillsShow(const Player& p) {
        return runFramesUntil(
            [&] {
                return game_.exists("coinAmount") &&
                       game_.text("coinAmount") == std::to_string(p.coin) &&
                       game_.text("gemAmount") == std::to_string(p.gem);
            },
            5);
    }
    // Menu: training mode, the panel open.
    void openBoosterPanel() {
        ASSERT_TRUE(game_.open("MainMenu"));
        auto* menu = game_.find<MainMenuController>("MainMenuController");
        ASSERT_TRUE(runFramesUntil([&] { return menu && menu->filled(); }, 10));
        menu->setPlayerBtn(true);
        ASSERT_TRUE(game_.press("nextModeBtn"));
        ASSERT_TRUE(game_.press("playBtn"));
        game_.runSeconds(0.5);
        ASSERT_TRUE(menu->boosterPanelOpen());
    }
    void pressVideo() {
        ASSERT_TRUE(runFramesUntil([&] { return game_.interactable("freeGoldsWatchAdsBtn"); }, 5));
        reveal("freeGoldsWatchAdsBtn");
        ASSERT_TRUE(game_.press("freeGoldsWatchAdsBtn"));
        ASSERT_TRUE(runFramesUntil([&] { return game_.active("rewardedVideoCloseBtn"); }, 10));
        ASSERT_TRUE(game_.press("rewardedVideoCloseBtn"));
    }
    void reveal(const char* name) {
        auto* view = game_.find<engine::ScrollView>("shopScroll");
        engine::GameObject* o = game_.object(name);
        if (!view || !o) return;
        const engine::RectF port = game_.rect("shopScroll");
        const engine::RectF r = game_.rect(name);
        if (r.y < port.y || r.y + r.h > port.y + port.h)
            view->setScroll(view->scroll() + (r.y - port.y) - 40);
        game_.runFrames(1);
    }
    bool tap(const char* name) {
        reveal(name);
        return game_.press(name);
    }

    fixtures::FaultProxy proxy_{server_.port()};
};

TEST_P(LostReplies, BalancesEndAsTheServersAndNothingIsPaidTwice) {
    const Case& c = GetParam();
    const std::string name = std::string("p") + std::to_string(static_cast<int>(c.screen)) +
                             (c.times == 1 ? "once" : "every");
    const bool everyTry = c.times == kEveryTime;
    Player expected;
    switch (c.screen) {
        case Screen::HeroBuy: {
            newPlayer(name, 2, 1000, 10);
            HeroListController::selectedHeroId = storedHero("zombie").id;
            ASSERT_TRUE(game_.open("Character"));
            proxy_.fail(pathOf(c.screen), c.fault, c.times);
            ASSERT_TRUE(game_.press("Canvas/InfoPanel/UIBtn/buyWithCoin"));
            game_.runSeconds(0.4);
            ASSERT_TRUE(game_.press("popUpBuyHeroBuyBtn"));
            EXPECT_FALSE(game_.interactable("popUpBuyHeroBuyBtn"));
            ASSERT_TRUE(runFramesUntil(
                [&] { return game_.exists("Canvas/InfoPanel/UIBtn/selectImage") || warningUp(); },
                20));
            proxy_.clear();
            EXPECT_EQ(profile().coin, 1000 - 300);
            break;
        }
        case Screen::HeroUpgrade: {
            newPlayer(name, 5, 1000, 10);
            HeroListController::selectedHeroId = storedHero("boy").id;
            ASSERT_TRUE(game_.open("Character"));
            proxy_.fail(pathOf(c.screen), c.fault, c.times);
            ASSERT_TRUE(game_.press("upgradeBtn"));
            game_.runSeconds(0.4);
            ASSERT_TRUE(game_.press("popUpUpgradeHeroBuyBtn"));
            EXPECT_FALSE(game_.interactable("popUpUpgradeHeroBuyBtn"));
            ASSERT_TRUE(runFramesUntil(
                [&] {
                    auto* page = game_.find<HeroController>("HeroController");
                    return (page && page->hero().playerLevel == 2) || warningUp();
                },
                20));
            proxy_.clear();
            EXPECT_EQ(serverHero("boy").playerLevel, 2);
            EXPECT_EQ(profile().coin, 1000 - 50);
            break;
        }
        case Screen::ShopBuy:
        case Screen::FreeGold:
        case Screen::VideoGold: {
            newPlayer(name, 1, 250, 10);
            // The main room's connection starts the video service in the game.
            platform::RewardedVideo::instance()->initialize("1000002", true);
            ASSERT_TRUE(game_.open("Shop"));
            game_.runSeconds(1);  // the video stand-in is ready a moment after it starts
            game_.object("tint")->setActive(false);
            proxy_.fail(pathOf(c.screen), c.fault, c.times);
            if (c.screen == Screen::ShopBuy) {
                ASSERT_TRUE(tap("goldBox1"));
                game_.runSeconds(0.4);
                ASSERT_TRUE(game_.press("popUpObj/Frame/buyBtn"));
            } else if (c.screen == Screen::FreeGold) {
                ASSERT_TRUE(tap("freeGoldBox"));
            } else {
                pressVideo();
            }
            // Rebuilt (a fresh layout shows "tint" again) or refused.
            ASSERT_TRUE(runFramesUntil(
                [&] { return (game_.exists("tint") && game_.active("tint")) || warningUp(); }, 20));
            proxy_.clear();
            const Player now = profile();
            EXPECT_EQ(now.coin, c.screen == Screen::ShopBuy ? 750 : 350);
            EXPECT_EQ(now.gem, c.screen == Screen::ShopBuy ? 0 : 10);
            break;
        }
        case Screen::BoosterBuy:
        case Screen::MatchEntry: {
            newPlayer(name, 1, 250, 10);
            openBoosterPanel();
            if (c.screen == Screen::BoosterBuy) {
                ASSERT_TRUE(game_.press("buyBooster0"));
            }
            proxy_.fail(pathOf(c.screen), c.fault, c.times);
            ASSERT_TRUE(game_.press("boosterPlayBtn"));
            EXPECT_FALSE(game_.interactable("boosterPlayBtn"));
            ASSERT_TRUE(runFramesUntil(
                [&] { return game_.sceneName() == "GameLoading" || warningUp(); }, 20));
            if (everyTry) {
                // No answer at all: the menu says so without claiming a failure, and the same
                // start pressed again gets the battle the server opened, paid once.
                EXPECT_EQ(game_.sceneName(), "MainMenu");
                EXPECT_EQ(warningText(), kNoAnswerMessage);
                proxy_.clear();
                ASSERT_TRUE(pillsShow(profile()));
                EXPECT_EQ(stored(), profile());
                ASSERT_TRUE(game_.press("warningPopup/Frame/okBtn"));
                game_.runSeconds(0.5);
                auto* menu = game_.find<MainMenuController>("MainMenuController");
                if (!menu->boosterPanelOpen()) {
                    ASSERT_TRUE(game_.press("playBtn"));
                }
                game_.runSeconds(0.5);
                ASSERT_TRUE(game_.press("boosterPlayBtn"));
                ASSERT_TRUE(runFramesUntil([&] { return game_.sceneName() == "GameLoading"; }));
            }
            EXPECT_EQ(game_.sceneName(), "GameLoading");
            proxy_.clear();
            EXPECT_EQ(profile().coin, c.screen == Screen::BoosterBuy ? 250 - 34 : 250);
            break;
        }
    }
    // Asked again with the same key at least once; the screen never said it failed.
    EXPECT_GE(proxy_.seen(pathOf(c.screen)), 2);
    EXPECT_FALSE(warningUp()) << warningText();
    expected = profile();
    runFramesUntil([&] { return stored().coin == expected.coin; }, 5);
    EXPECT_EQ(stored().coin, expected.coin);
    EXPECT_EQ(stored().gem, expected.gem);
    if (c.screen != Screen::BoosterBuy && c.screen != Screen::MatchEntry) {
        EXPECT_TRUE(pillsShow(expected))
            << game_.text("coinAmount") << " / " << game_.text("gemAmount");
    }
}

const FaultPlan kDrop{Fault::DropAfterRequest};
const FaultPlan kHold{Fault::HoldReply, 2 * kAttemptSeconds};
const FaultPlan kReset{Fault::ResetMidReply};

INSTANTIATE_TEST_SUITE_P(
    EveryPayingScreen, LostReplies,
    ::testing::Values(Case{"HeroBuyOnce", Screen::HeroBuy, kDrop, 1},
                      Case{"HeroBuyEveryTry", Screen::HeroBuy, kHold, kEveryTime},
                      Case{"HeroUpgradeOnce", Screen::HeroUpgrade, kHold, 1},
                      Case{"HeroUpgradeEveryTry", Screen::HeroUpgrade, kDrop, kEveryTime},
                      Case{"ShopBuyOnce", Screen::ShopBuy, kReset, 1},
                      Case{"ShopBuyEveryTry", Screen::ShopBuy, kReset, kEveryTime},
                      Case{"FreeGoldOnce", Screen::FreeGold, kDrop, 1},
                      Case{"FreeGoldEveryTry", Screen::FreeGold, kHold, kEveryTime},
                      Case{"VideoGoldOnce", Screen::VideoGold, kHold, 1},
                      Case{"VideoGoldEveryTry", Screen::VideoGold, kDrop, kEveryTime},
                      Case{"BoosterBuyOnce", Screen::BoosterBuy, kDrop, 1},
                      Case{"BoosterBuyEveryTry", Screen::BoosterBuy, kReset, kEveryTime},
                      Case{"MatchEntryOnce", Screen::MatchEntry, kReset, 1},
                      Case{"MatchEntryEveryTry", Screen::MatchEntry, kDrop, kEveryTime}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The page the issue was found on: it shows the boy at level 1 while the server has him at 2
// (upgraded from another device, or by a reply that was lost before the page was built). The
// upgrade it offers is refused, nothing is charged, and the page is built again as it is.
TEST_F(LostReplies, AStalePageIsRefusedChargesNothingAndIsBuiltAgain) {
    newPlayer("stale", 5, 950, 10,
              "INSERT OR REPLACE INTO hero_levels (player_id, hero, level) SELECT id, 'boy', 2 "
              "FROM accounts WHERE username = 'stale'");
    // What the page is built from is older than that: the boy at 1, 1000 gold.
    Player old = stored();
    old.coin = 1000;
    LocalStorage::savePlayerData({}, old);
    auto heros = LocalStorage::readHerosData()->heros;
    for (Hero& h : heros)
        if (h.name == "boy") h.playerLevel = 1;
    LocalStorage::saveHerosData({}, heros);
    const std::string boy = storedHero("boy").id;
    HeroListController::selectedHeroId = boy;
    ASSERT_TRUE(game_.open("Character"));
    EXPECT_EQ(game_.text("coinAmount"), "1000");
    ASSERT_TRUE(game_.press("upgradeBtn"));
    game_.runSeconds(0.4);
    ASSERT_TRUE(game_.press("popUpUpgradeHeroBuyBtn"));
    ASSERT_TRUE(runFramesUntil([&] { return warningUp(); }, 10));
    EXPECT_EQ(warningText(), "This hero is at level 2 now");
    EXPECT_TRUE(pillsShow(profile()));  // the refusal brought the server's gold
    EXPECT_EQ(profile().coin, 950);
    ASSERT_TRUE(game_.press("warningPopup/Frame/okBtn"));
    ASSERT_TRUE(runFramesUntil([&] {
        auto* page = game_.find<HeroController>("HeroController");
        return page && page->hero().playerLevel == 2;
    }));
    EXPECT_EQ(game_.text("coinAmount"), "950");
}

// A video watched to its end while the free gold's reply is still on its way: both are paid,
// one after the other.
TEST_F(LostReplies, ARewardEarnedWhileAPurchaseIsOutWaitsItsTurn) {
    newPlayer("patient", 1, 250, 10);
    platform::RewardedVideo::instance()->initialize("1000002", true);
    ASSERT_TRUE(game_.open("Shop"));
    game_.runSeconds(1);
    // Slow, not lost: the video ends while the free gold is still out.
    WebApi::setPayingPolicy({.attempts = 1, .attemptSeconds = 15, .pauseSeconds = 0});
    proxy_.fail("/api/player/shop/buy", {Fault::HoldReply, 6}, 1);
    ASSERT_TRUE(tap("freeGoldBox"));
    pressVideo();
    EXPECT_EQ(proxy_.seen("/api/player/shop/buy"), 1);  // the reward waits
    ASSERT_TRUE(runFramesUntil([&] { return stored().coin == 250 + 100 + 100; }, 15));
    EXPECT_EQ(proxy_.seen("/api/player/shop/buy"), 2);
    EXPECT_EQ(profile().coin, 250 + 100 + 100);
    EXPECT_TRUE(pillsShow(profile()));
}

}  // namespace
}  // namespace game::e2e
