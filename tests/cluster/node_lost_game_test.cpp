// The whole game (headless, frames paced by the wall clock) in an online match on a cluster of
// real quorvi-server nodes behind one address, against a scripted rival: the node of the
// battle is killed outright. The game comes back through the same address to a live node by
// itself, the player is told "Match Cancelled!" once, in the match screen that is still open,
// and sees every coin back, and so is the rival; nothing is paid twice.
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
#include "game/state/local_state/local_state.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "tests/cluster/scripted_player.h"
#include "tests/fixtures/cluster_nodes/cluster_nodes.h"
#include "tests/fixtures/cluster_nodes/node_front.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using server::testing::HttpClient;
using Rival = server::online::testing::ScriptedPlayer;

constexpr int kStartGold = 250;

class NodeLostGame : public ::testing::Test {
protected:
    ~NodeLostGame() override {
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

        PlayerGameData::IsFirstTime() = true;
        PlayerGameData::IsStartupUnfinished() = false;
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        PlayerRewarsPopup::ClearData();
        PlayerSelectedHero::ClearData();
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

    fixtures::ClusterNodes cluster_{
        {.nodes = 3, .extraArgs = {"--bot-after", "0", "--battle-seconds", "30"}}};
    std::unique_ptr<fixtures::NodeFront> front_;
    std::unique_ptr<HttpClient> web_;
    game::testing::TempDataDir dir_;
    std::string token_;
    std::unique_ptr<Rival> rival_;
    std::unique_ptr<engine::Harness> game_;
};

TEST_F(NodeLostGame, TheGameComesBackOnAnotherNodeAndIsToldOnceThatItsGoldWasReturned) {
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

}  // namespace
}  // namespace game
