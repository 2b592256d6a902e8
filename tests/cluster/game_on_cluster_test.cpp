// The whole game (headless, frames paced by the wall clock) in an online match on a cluster of
// real quorvi-server nodes behind one address, against a scripted rival. The node of the
// battle killed outright: the game comes back through the same address to a live node by
// itself, the player is told "Match Cancelled!" once, in the match screen that is still open,
// and sees every coin back, and so is the rival; nothing is paid twice. The database away as
// the battle ends: the result comes once it is back, paid once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/registry/register_game.h"
#include "engine/headless/harness.h"
#include "game/match/online/game_connection.h"
#include "game/online/connection/connection.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/config/config.h"
#include "game/state/local_state/hand_over_holders.h"
#include "game/state/local_state/local_state.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "tests/cluster/scripted_player.h"
#include "tests/fixtures/cluster_nodes/cluster_nodes.h"
#include "tests/fixtures/cluster_nodes/node_front.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using server::testing::HttpClient;
using Rival = server::online::testing::ScriptedPlayer;

constexpr int kStartGold = 250;

// A cluster of three nodes behind one address, battles of `BattleSeconds`, a returning player
// of this device in the game and a scripted rival.
template <int BattleSeconds>
class GameOnCluster : public ::testing::Test {
protected:
    ~GameOnCluster() override {
        game_.reset();
        WebApi::setClient(nullptr);
        Connection::setMainRoom(nullptr);
        Config::install(Config{});
    }

    void SetUp() override {
        if (cluster_.skipped()) GTEST_SKIP() << cluster_.missing();
        ASSERT_TRUE(cluster_.missing().empty()) << cluster_.missing();
        front_ = std::make_unique<fixtures::NodeFront>(
            std::vector<int>{cluster_.port(0), cluster_.port(1), cluster_.port(2)});
        web_ = std::make_unique<HttpClient>(front_->baseUrl());
        Config config;
        config.mainUrl = front_->baseUrl() + "/api";
        config.wsUrl = front_->wsUrl();
        config.internetCheckUrl = front_->baseUrl() + "/";
        config.webSiteUrl = front_->baseUrl();
        Config::install(config);
        // A returning player of this device.
        web_->post(
            "/api/app/version/check",
            nlohmann::json(VersionCheckBody{platform::applicationVersion(), platform::deviceId()}));
        const auto me = web_->post(
            "/api/auth/register",
            nlohmann::json(registeredUser{platform::deviceId(), "ann", "secret1", "", ""}));
        token_ = me.json().value("token", "");
        LocalStorage::saveAuthData([] {}, token_, true, false, true);
        LocalStorage::saveTutorialStateData([] {}, true, true, true, true);
        rival_ = std::make_unique<Rival>(*web_, "bob");
        ASSERT_TRUE(rival_->join(front_->port()));

        resetHandOverHolders();
        game_ = std::make_unique<engine::Harness>(
            engine::HarnessOptions{.setup = [](engine::Engine& e) { registerGame(e); }});
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_->engine().poster()));
        ASSERT_TRUE(game_->open("FirstLoading"));
    }

    bool until(const std::function<bool()>& done, double seconds = 20) {
        return game_->runUntilWall(done, seconds);
    }
    MainMenuController* menu() { return game_->find<MainMenuController>("MainMenuController"); }
    GameConnection* match() { return game_->find<GameConnection>("GameConnection"); }
    bool menuFilled() { return game_->sceneName() == "MainMenu" && menu() && menu()->filled(); }
    int serverGold() {
        return web_->get("/api/player/profile", token_).json()["player"].value("coin", -1);
    }
    int storedGold() {
        const auto stored = LocalStorage::readPlayerData();
        return stored ? stored->player.coin : -1;
    }

    // From the menu into a running match against the rival.
    void playIntoAMatch() {
        ASSERT_TRUE(until([&] { return menuFilled() && game_->interactable("playBtn"); }));
        ASSERT_TRUE(game_->press("playBtn"));
        game_->runWallSeconds(0.6);
        ASSERT_TRUE(game_->press("boosterPlayBtn"));
        ASSERT_TRUE(until([&] { return game_->sceneName() == "MatchMaking"; }));
        rival_->search();
        rival_->found();
        ASSERT_TRUE(until([&] { return game_->sceneName() == "Game" && match(); }));
        rival_->ready();
        ASSERT_TRUE(until([&] { return match()->isGameStarted(); }));
        ASSERT_EQ(serverGold(), kStartGold - 20);
    }

    fixtures::ClusterNodes cluster_{
        {.nodes = 3,
         .extraArgs = {"--bot-after", "0", "--battle-seconds", std::to_string(BattleSeconds)}}};
    std::unique_ptr<fixtures::NodeFront> front_;
    std::unique_ptr<HttpClient> web_;
    game::testing::TempDataDir dir_;
    std::string token_;
    std::unique_ptr<Rival> rival_;
    std::unique_ptr<engine::Harness> game_;
};

// Battles long enough to be running when the node dies, however loaded the machine.
using NodeLostGame = GameOnCluster<30>;

TEST_F(NodeLostGame, TheGameComesBackOnAnotherNodeAndIsToldOnceThatItsGoldWasReturned) {
    playIntoAMatch();
    cluster_.kill(0);
    const auto killed = std::chrono::steady_clock::now();
    rival_->room->waitForClose(5s);
    // The game's own reconnect finds a live node through the one address, and the player
    // hears of the battle there, in the match screen still open, without a restart.
    ASSERT_TRUE(until(
        [&] {
            return game_->sceneName() == "Game" && game_->active("warningPopup") &&
                   game_->text("warningTitle") == "Match Cancelled!";
        },
        30));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 20s);
    EXPECT_NE(front_->lastNode(), 0);
    EXPECT_EQ(game_->text("warningMessage"), "Match cancelled, your gold was returned");
    EXPECT_EQ(serverGold(), kStartGold);
    EXPECT_TRUE(until([&] { return storedGold() == kStartGold; }, 10));
    // Its OK leads to the menu, which shows every coin back and tells nothing again.
    ASSERT_TRUE(game_->press("warningOkBtn"));
    ASSERT_TRUE(until([&] { return menuFilled() && game_->interactable("playBtn"); }));
    EXPECT_TRUE(until([&] { return game_->text("coinAmount") == std::to_string(kStartGold); }, 10))
        << game_->text("coinAmount");

    // The rival comes back too and is told once; the second join tells nothing.
    ASSERT_TRUE(rival_->join(front_->port()));
    EXPECT_EQ(rival_->cancelledBeforeStatus().size(), 1u);
    ASSERT_TRUE(rival_->join(front_->port()));
    EXPECT_TRUE(rival_->cancelledBeforeStatus().empty());
    EXPECT_EQ(rival_->gold(*web_), kStartGold);

    game_->runWallSeconds(2);
    EXPECT_FALSE(game_->active("warningPopup"));
    EXPECT_EQ(serverGold(), kStartGold);
}

// Battles that end while the database is away.
using DatabaseAwayGame = GameOnCluster<4>;

// PostgreSQL stopped mid-match and back after the clock ran out: the result is not lost. The
// screen may have given up on a silent server by then; either way the player is told the
// result once, with the gold it paid, in the match or in the menu.
TEST_F(DatabaseAwayGame, AResultThatWaitedForTheDatabaseIsToldOnceWithTheGoldItPaid) {
    playIntoAMatch();
    auto& postgres = fixtures::LocalPostgres::shared();
    postgres.kill();
    rival_->tap();
    // Past the clock and the screen's patience with a silent server.
    game_->runWallSeconds(10);
    postgres.start();
    const auto result = rival_->room->waitForMessage("match_finished", 30s);
    ASSERT_TRUE(server::online::testing::dataOf(result));
    const int rivalNet =
        std::stoi(*server::online::testing::dataOf(result)->stringAt("earnedCoin"));
    const int myNet = rivalNet == 40 ? -10 : rivalNet == -10 ? 40 : 10;
    ASSERT_TRUE(until(
        [&] {
            return (game_->sceneName() == "Game" && game_->active("GameResultImage")) ||
                   (game_->sceneName() == "MainMenu" && game_->active("warningPopup") &&
                    game_->text("warningPopup/Frame/Title/titleText") == "Match Finished!");
        },
        30))
        << game_->sceneName();
    EXPECT_EQ(serverGold(), kStartGold + myNet);
    EXPECT_EQ(rival_->gold(*web_), kStartGold + rivalNet);
    EXPECT_TRUE(until([&] { return storedGold() == kStartGold + myNet; }, 10)) << storedGold();
}

}  // namespace
}  // namespace game
