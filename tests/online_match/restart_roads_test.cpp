// The whole game (headless, frames paced by the wall clock) in an online match against a
// scripted rival, through a quorvi-server child process that is killed and started again, or
// while the game itself is closed and opened again: the player is never stuck, is told of
// what happened to the battle once, and start-up completes after a run that began in a battle.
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
#include "game/state/records/records_json.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/local_server/local_server.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using platform::ValueList;
using platform::ValueMap;
using server::online::testing::dataOf;
using server::online::testing::messageOf;
using server::online::testing::ProtocolClient;
using server::testing::HttpClient;

constexpr int kStartGold = 250;

// The rival: a scripted player over its own WebSocket.
struct Rival {
    std::string token;
    std::unique_ptr<ProtocolClient> room;
    std::string battleId, playerId;

    void connect(int port) {
        room = std::make_unique<ProtocolClient>(port);
        room->joinAndWait(token);
    }
    void search() {
        room->message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                               {"boosters", ValueList{}},
                                               {"freeBoosters", ValueList{}},
                                               {"hardMode", false}});
        const ValueMap f = room->waitFor([](const ValueMap& frame) {
            const ValueMap* d = dataOf(frame);
            return d && d->byteAt("founded") == std::uint8_t{1};
        });
        battleId = *dataOf(f)->stringAt("battleId");
        playerId = *dataOf(f)->mapAt("player")->stringAt("id");
    }
    void ready() { room->message("game_ready", ValueMap{{"battleId", battleId}}); }
    void tap() {
        room->message("in_match", ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    // The "status" of the first "match_finished" a fresh join is told, or -1 for none.
    int toldAfterJoin(int port) {
        connect(port);
        room->message(ValueMap{{"type", "get_match_status"}});
        int status = -1;
        while (auto f = room->next(10s)) {
            const ValueMap* m = messageOf(*f);
            const std::string* type = m ? m->stringAt("type") : nullptr;
            if (!type) continue;
            if (*type == "match_status") break;
            if (*type == "match_finished" && status < 0)
                status = dataOf(*f)->byteAt("status").value_or(0);
        }
        return status;
    }
};

class RestartRoad : public ::testing::Test {
protected:
    RestartRoad() : server_(options()), web_(server_.baseUrl()) {}
    ~RestartRoad() override {
        closeGame();
        Config::install(Config{});
    }
    static fixtures::LocalServerOptions options() {
        fixtures::LocalServerOptions o;
        // Battles long enough for a relaunch on a loaded machine to find its battle running.
        o.extraArgs = {"--bot-after", "0", "--battle-seconds", "10", "--drain-seconds", "0"};
        return o;
    }

    void SetUp() override {
        ASSERT_TRUE(server_.running()) << server_.firstLine();
        Config config;
        config.mainUrl = server_.apiUrl();
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server_.port()) + "/ws";
        config.internetCheckUrl = server_.baseUrl() + "/";
        config.webSiteUrl = server_.baseUrl();
        Config::install(config);
        // A returning player of this device, and a rival.
        web_.post(
            "/api/app/version/check",
            nlohmann::json(VersionCheckBody{platform::applicationVersion(), platform::deviceId()}));
        const auto me = web_.post(
            "/api/auth/register",
            nlohmann::json(registeredUser{platform::deviceId(), "ann", "secret1", "", ""}));
        token_ = me.json().value("token", "");
        LocalStorage::saveAuthData([] {}, token_, true, false, true);
        LocalStorage::saveTutorialStateData([] {}, true, true, true, true);
        const auto them =
            web_.post("/api/auth/register",
                      nlohmann::json(registeredUser{"rival-device", "bob", "secret1", "", ""}));
        rival_.token = them.json().value("token", "");
        rival_.connect(server_.port());
    }

    // A new run of the game on the same save files, as a relaunch gives it.
    void openGame() {
        closeGame();
        resetHandOverHolders();
        game_ = std::make_unique<engine::Harness>(
            engine::HarnessOptions{.setup = [](engine::Engine& e) { registerGame(e); }});
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_->engine().poster()));
        ASSERT_TRUE(game_->open("FirstLoading"));
    }
    void closeGame() {
        game_.reset();
        WebApi::setClient(nullptr);
        Connection::setMainRoom(nullptr);
    }
    engine::Harness& game() { return *game_; }
    bool until(const std::function<bool()>& done, double seconds = 20) {
        return game_->runUntilWall(done, seconds);
    }
    MainMenuController* menu() { return game_->find<MainMenuController>("MainMenuController"); }
    GameConnection* match() { return game_->find<GameConnection>("GameConnection"); }
    bool menuFilled() { return game_->sceneName() == "MainMenu" && menu() && menu()->filled(); }
    bool menuSays(const std::string& title) {
        return game_->sceneName() == "MainMenu" && game_->active("warningPopup") &&
               game_->text("warningPopup/Frame/Title/titleText") == title;
    }
    int storedGold() {
        const auto stored = LocalStorage::readPlayerData();
        return stored ? stored->player.coin : -1;
    }
    int serverGold(const std::string& token) {
        return web_.get("/api/player/profile", token).json()["player"].value("coin", -1);
    }

    // From the first screen into a running match against the rival.
    void playIntoAMatch() {
        openGame();
        ASSERT_TRUE(until([&] { return menuFilled(); }));
        ASSERT_TRUE(until([&] { return game_->interactable("playBtn"); }));
        ASSERT_TRUE(game_->press("playBtn"));
        game_->runWallSeconds(0.6);
        ASSERT_TRUE(game_->press("boosterPlayBtn"));
        ASSERT_TRUE(until([&] { return game_->sceneName() == "MatchMaking"; }));
        rival_.search();
        ASSERT_TRUE(until([&] { return game_->sceneName() == "Game" && match(); }));
        rival_.ready();
        ASSERT_TRUE(until([&] { return match()->isGameStarted(); }));
        EXPECT_EQ(serverGold(token_), kStartGold - 20);
    }

    fixtures::LocalServer server_;
    HttpClient web_;
    game::testing::TempDataDir dir_;
    std::string token_;
    Rival rival_;
    std::unique_ptr<engine::Harness> game_;
};

TEST_F(RestartRoad,
       AServerAwayForTwentySecondsLeavesTheMatchLeavableAndItsReturnTellsTheSettlement) {
    playIntoAMatch();
    server_.stop(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    rival_.room.reset();
    ASSERT_TRUE(until([&] { return match() && match()->isServerLost(); }, 15));
    EXPECT_TRUE(game().active("warningPopup"));
    EXPECT_EQ(game().text("warningTitle"), "Connection Lost!");
    // Twenty seconds without the server: still offered, and Back takes it.
    game().runUntilWall([&] { return std::chrono::steady_clock::now() - killed >= 20s; }, 25);
    EXPECT_TRUE(match()->isServerLost());
    game().back();
    ASSERT_TRUE(until([&] { return menuFilled(); }));

    ASSERT_TRUE(server_.start()) << server_.firstLine();
    ASSERT_TRUE(until([&] { return menuSays("Match Cancelled!"); }, 20));
    EXPECT_EQ(game().text("warningPopup/Frame/message"), "Match cancelled, your gold was returned");
    EXPECT_EQ(serverGold(token_), kStartGold);
    EXPECT_TRUE(until([&] { return storedGold() == kStartGold; }, 10));
    EXPECT_EQ(game().text("coinAmount"), std::to_string(kStartGold));
    EXPECT_EQ(rival_.toldAfterJoin(server_.port()), 1);
    EXPECT_EQ(serverGold(rival_.token), kStartGold);
    // PLAY is live again as soon as the room is, and the notice is not told twice.
    ASSERT_TRUE(game().press("warningPopup/Frame/okBtn"));
    ASSERT_TRUE(until([&] { return game().interactable("playBtn"); }));
    game().runWallSeconds(2);
    EXPECT_FALSE(game().active("warningPopup"));
    // A menu opened while the room stays joined has PLAY live from its first frame.
    ASSERT_TRUE(game().open("MainMenu"));
    game().runFrames(1);
    EXPECT_TRUE(game().interactable("playBtn"));
    EXPECT_FALSE(game().active("connectingText"));
}

TEST_F(RestartRoad, AGameClosedDuringItsMatchToldTheResultOnceWhenOpenedAfterTheEnd) {
    playIntoAMatch();
    closeGame();
    // The rival plays on to the end alone.
    std::optional<ValueMap> result;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         !result && std::chrono::steady_clock::now() < until;) {
        rival_.tap();
        while (auto f = rival_.room->next(100ms)) {
            const ValueMap* m = messageOf(*f);
            if (m && m->stringAt("type") && *m->stringAt("type") == "match_finished") result = *f;
        }
    }
    ASSERT_TRUE(result);
    const int expected = kStartGold - 20 + 10;  // a loss pays 10

    openGame();
    ASSERT_TRUE(until([&] { return menuSays("Match Finished!"); }, 30));
    EXPECT_EQ(game().text("warningPopup/Frame/message"), "You lost against bob.\nGold -10, XP +5");
    EXPECT_TRUE(until([&] { return storedGold() == expected; }, 10));
    EXPECT_EQ(serverGold(token_), expected);
    ASSERT_TRUE(game().press("warningPopup/Frame/okBtn"));
    // Once: not at the next menu of the run, nor in the next run.
    ASSERT_TRUE(game().open("MainMenu"));
    game().runWallSeconds(2);
    EXPECT_FALSE(game().active("warningPopup"));
    openGame();
    ASSERT_TRUE(until([&] { return menuFilled() && game().interactable("playBtn"); }));
    game().runWallSeconds(2);
    EXPECT_FALSE(game().active("warningPopup"));
}

TEST_F(RestartRoad, ARelaunchIntoTheBattleCompletesStartUpBackInTheMenu) {
    LocalStorage::saveSettingData([] {}, true, false);
    playIntoAMatch();
    closeGame();
    openGame();
    game().engine().setAudioPaused(false);
    // The connection takes the run into its battle, as a rule long before start-up's six
    // requests are through (the version check has cleared the shop file by then).
    ASSERT_TRUE(until([&] { return game().sceneName() == "Game" && match(); }, 30));
    ASSERT_TRUE(until([&] { return game().active("GameResultImage"); }, 30));
    game().runWallSeconds(1.5);
    ASSERT_TRUE(game().press("exitBtn"));
    ASSERT_TRUE(until([&] { return menuFilled(); }, 30));
    EXPECT_TRUE(game().engine().audioPaused());
    const auto shop = LocalStorage::readShopData();
    ASSERT_TRUE(shop);
    EXPECT_FALSE(shop->golds.empty());
    EXPECT_TRUE(LocalStorage::readHerosData());
    EXPECT_FALSE(PlayerGameData::IsStartupUnfinished());
}

}  // namespace
}  // namespace game
