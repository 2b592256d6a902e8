// One real game client (the matchmaking and online match screens, headless, frames paced by
// the wall clock) against the real game server and web API in this process, with a rival that
// speaks the room protocol from a script. The server's bot is off, so the two always meet.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/physics/physics.h"
#include "engine/scene_manager.h"
#include "engine/sprite_renderer.h"
#include "game/furniture/furniture.h"
#include "game/match/match_registry.h"
#include "game/match/online/game_connection.h"
#include "game/online/connection/connection.h"
#include "game/online/room_messages/room_messages.h"
#include "game/screens/match_making/match_making_connection.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/records_json.h"
#include "game/state/web_api/web_api.h"
#include "platform/room/client/room_client.h"
#include "server/app/game_server_host.h"
#include "server/store/store.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;
using server::online::testing::dataOf;
using server::online::testing::messageOf;
using server::online::testing::ProtocolClient;

// The rival: a scripted player over its own WebSocket.
struct Rival {
    std::unique_ptr<ProtocolClient> client;
    std::string battleId, playerId;

    ProtocolClient& c() { return *client; }
    void search(std::initializer_list<int> bought = {}) {
        ValueList ids;
        for (int id : bought)
            ids.emplace_back(static_cast<std::int32_t>(id));
        c().message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                             {"boosters", ids},
                                             {"freeBoosters", ValueList{}},
                                             {"hardMode", false}});
    }
    void found() {
        ValueMap f = c().waitFor([](const ValueMap& frame) {
            const ValueMap* d = dataOf(frame);
            return d && d->byteAt("founded") == std::uint8_t{kFoundRival};
        });
        const ValueMap* d = dataOf(f);
        ASSERT_TRUE(d);
        battleId = *d->stringAt("battleId");
        playerId = *d->mapAt("player")->stringAt("id");
    }
    void ready() { c().message("game_ready", ValueMap{{"battleId", battleId}}); }
    void tap() {
        c().message("in_match", ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    void booster(int id) {
        c().message("active_booster",
                    ValueMap{{"battleId", battleId}, {"boosterId", static_cast<std::int32_t>(id)}});
    }
};

class OnlineRoad : public ::testing::Test {
protected:
    explicit OnlineRoad(int battleSeconds = 10,
                        std::chrono::steady_clock::duration searchExpiry = 60s) {
        server::testing::TestServer::Setup setup;
        setup.beforeStart = [=, this](server::ServerApp& app) {
            server::online::GameServer::Settings s;
            s.botRivalAfter = 0s;
            s.searchExpiry = searchExpiry;
            s.battleSeconds = battleSeconds;
            s.seed = 3;
            host_ = std::make_unique<server::online::GameServerHost>(app, s);
        };
        web_ = std::make_unique<server::testing::TestServer>(setup);
        Config config = Config::current();
        config.mainUrl = web_->app().baseUrl() + "/api";
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(web_->app().port()) + "/ws";
        Config::install(config);
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        PlayerRewarsPopup::ClearData();
        Connection::setMainRoom(nullptr);

        engine::HarnessOptions o;
        o.extraContent = {QUORVI_TEST_CONTENT_DIR};
        o.setup = [](engine::Engine& e) {
            registerFurniture(e);
            registerMatch(e);
            registerMatchMaking(e);
            registerOnlineMatch(e);
            e.registry().add<Connection>("Connection");
            e.scenes().registerScene("MainMenu", "scenes/OnlineTestMenu.json", {});
            registerNavigation(e);
        };
        game_ = std::make_unique<engine::Harness>(o);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_->engine().poster()));
    }
    ~OnlineRoad() override {
        game_.reset();
        WebApi::setClient(nullptr);
        Connection::setMainRoom(nullptr);
        Config::install(Config{});
    }

    // Registers the player and stores their login and profile, as start-up would.
    std::string signIn(const std::string& name) {
        token_ = web_->registerPlayer(name);
        LocalStorage::saveAuthData([] {}, token_, true, true, false);
        LocalStorage::savePlayerData([] {}, web_->profile(token_));
        return token_;
    }
    Rival rival(const std::string& name) {
        Rival r;
        r.client = std::make_unique<ProtocolClient>(web_->app().port());
        r.c().joinAndWait(web_->registerPlayer(name));
        return r;
    }
    bool joined() {
        auto room = Connection::getMainRoom();
        return room && room->isJoined();
    }
    bool until(const std::function<bool()>& done, double seconds = 15) {
        return game_->runUntilWall(done, seconds);
    }
    // The main menu's online start: the boosters handed over and the matchmaking screen.
    void search(std::vector<std::int32_t> bought = {}) {
        if (game_->sceneName() != "MainMenu") {
            ASSERT_TRUE(game_->open("MainMenu"));
        }
        ASSERT_TRUE(until([this] { return joined(); }));
        LocalTempBattleData::Boosters() = std::move(bought);
        LocalTempBattleData::FreeBoosters() = std::vector<std::int32_t>{};
        SceneController::Instance()->loadMatchMakingScene();
        ASSERT_TRUE(until([this] { return game_->sceneName() == "MatchMaking"; }));
    }
    MatchMakingConnection* matchMaking() {
        return game_->find<MatchMakingConnection>("MatchMakingConnection");
    }
    GameConnection* match() { return game_->find<GameConnection>("GameConnection"); }
    // Searches, meets the rival and plays until the match starts.
    void meet(Rival& r, std::vector<std::int32_t> mine = {},
              std::initializer_list<int> theirs = {}) {
        search(std::move(mine));
        ASSERT_TRUE(until([this] { return !matchMaking()->battleId().empty(); }));
        r.search(theirs);
        r.found();
        ASSERT_TRUE(until([this] { return game_->sceneName() == "Game"; }));
        // The rival says it is ready about when this client's intro ends, as a person's would.
        game_->runWallSeconds(3.0);
        r.ready();
        ASSERT_TRUE(until([this] { return match()->isGameStarted(); }, 10));
    }
    bool tapFor(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool any = false;
        while (std::chrono::steady_clock::now() < until) {
            any = game_->press("pullBtn") || any;
            game_->runWallSeconds(0.12);  // about eight taps a second
        }
        return any;
    }
    bool resultShown() { return game_->active("GameResultImage"); }
    // The profile the result stored, once the background refresh has brought it.
    void expectStoredProfileIsTheServers() {
        const Player server = web_->profile(token_);
        EXPECT_TRUE(until([&] {
            auto stored = LocalStorage::readPlayerData();
            return stored && toJsonText(stored->player) == toJsonText(server);
        })) << toJsonText(server);
    }

    game::testing::TempDataDir dir_;
    std::unique_ptr<server::online::GameServerHost> host_;
    std::unique_ptr<server::testing::TestServer> web_;
    std::unique_ptr<engine::Harness> game_;
    std::string token_;
};

// ---- whole matches: the outcome, each booster both ways, the stored result ----------------

struct MatchCase {
    const char* name;
    bool iTap, rivalTaps;
    const char* outcome;  // "victoryTitle" shown with the player's flag, "defeatTitle", "draw"
};

class OnlineMatch : public OnlineRoad, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(OnlineMatch, PlaysToTheServersResult) {
    const MatchCase& c = GetParam();
    signIn("sam");
    Rival kim = rival("kim");
    const Player before = web_->profile(token_);
    meet(kim, {0, 1, 2, 3}, {0, 1, 2, 3});
    // The server's battle clock (ten seconds here), not a clock of the screen's own.
    EXPECT_EQ(game_->text("countDownText"), "00:10");

    // Each side plays boosters: the winner's own effects show here, the rival's as well.
    if (c.iTap) {
        game_->press("booster1");  // extra power
        ASSERT_TRUE(until([this] { return match()->isPlayerExtraBoosterActive(); }, 3));
        EXPECT_FALSE(game_->interactable("booster1"));
        ASSERT_TRUE(tapFor(1.2));
        game_->press("booster3");  // reverse time: five seconds off at once
        ASSERT_TRUE(until([this] { return game_->active("reverseTimeImage"); }, 3));
        EXPECT_LE(match()->time(), 25);
        kim.booster(1);  // freeze pulling: this player's button freezes
        ASSERT_TRUE(until([this] { return game_->active("pullIce"); }, 3));
        EXPECT_FALSE(game_->interactable("pullBtn"));
        kim.booster(3);  // freeze time
        ASSERT_TRUE(until([this] { return game_->active("freezeTimeImage"); }, 3));
    } else {
        if (c.rivalTaps)
            for (int i = 0; i < 12; ++i) {
                kim.tap();
                game_->runWallSeconds(0.1);
            }
        kim.booster(0);
        ASSERT_TRUE(until(
            [this] {
                return game_->find<engine::SpriteRenderer>("rival/Figure/body")->color().g < 0.9f;
            },
            3));
        kim.booster(2);
        ASSERT_TRUE(until([this] { return game_->active("reverseTimeImage"); }, 3));
        game_->press("booster2");  // freeze pulling: only the rival is told
        kim.c().waitFor([](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return d && *messageOf(f)->stringAt("type") == "in_match_booster" &&
                   d->byteAt("booster") == std::uint8_t{1};
        });
        EXPECT_TRUE(game_->interactable("pullBtn"));
        game_->press("booster4");  // freeze time
        ASSERT_TRUE(until([this] { return game_->active("freezeTimeImage"); }, 3));
    }
    // The rope is the server's: each tap's echo puts it exactly where the server says.
    if (c.iTap) {
        EXPECT_GT(game_->x("Rope"), 0.0f);
    }
    if (c.rivalTaps) {
        EXPECT_LT(game_->x("Rope"), 0.0f);
    }

    ASSERT_TRUE(until([this] { return resultShown(); }, 30));
    EXPECT_TRUE(match()->isTimesUp() || match()->time() > 0);
    const std::string outcome = c.outcome;
    EXPECT_EQ(game_->active("victoryTitle"), outcome != "defeatTitle");
    EXPECT_EQ(game_->active("defeatTitle"), outcome == "defeatTitle");
    EXPECT_EQ(game_->active("playerWinnerFlag"), outcome == "victoryTitle");
    EXPECT_EQ(game_->active("rivalWinnerFlag"), outcome == "defeatTitle");
    EXPECT_EQ(game_->text("rivalUsername"), "kim");
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    EXPECT_FALSE(LocalTempBattleData::BattleId());
    expectStoredProfileIsTheServers();
    const Player after = web_->profile(token_);
    EXPECT_EQ(after.totalVictory - before.totalVictory, outcome == "victoryTitle" ? 1 : 0);
    EXPECT_EQ(after.totalDraw - before.totalDraw, outcome == "draw" ? 1 : 0);

    // The counters reach the earned gold: the reward less the entry and the bought boosters.
    const std::string earned = std::to_string(after.coin - before.coin);
    EXPECT_TRUE(until([&] { return game_->text("earnedCoin") == earned; }, 10)) << earned;

    // Play again searches anew, without boosters, and never marks a bot replay.
    ASSERT_TRUE(game_->press("playAgainBtn"));
    ASSERT_TRUE(until([this] { return game_->sceneName() == "MatchMaking"; }));
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{});
    ASSERT_TRUE(until([this] { return matchMaking()->searchSent(); }));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, OnlineMatch,
                         ::testing::Values(MatchCase{"win", true, false, "victoryTitle"},
                                           MatchCase{"loss", false, true, "defeatTitle"},
                                           MatchCase{"draw", false, false, "draw"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refusals ------------------------------------------------------------------------------

TEST_F(OnlineRoad, RefusalsShowTheirPopupAndOkLeadsToTheMenu) {
    signIn("sam");
    host_->gameServer().setMaintenance(true);
    search();
    ASSERT_TRUE(until([this] { return game_->active("warningPopup"); }));
    EXPECT_EQ(game_->text("warningPopup/Frame/Title/titleText"), "Maintenance Break!");
    EXPECT_FALSE(game_->interactable("cancelBtn"));
    game_->press("warningPopup/Frame/okBtn");
    ASSERT_TRUE(until([this] { return game_->sceneName() == "MainMenu"; }));
    host_->gameServer().setMaintenance(false);

    // Not enough gold for the bought booster: the server's words under "Ooops!".
    web_->editAccount("sam", [](server::AccountRow& a) { a.coin = 25; });
    search({0});
    ASSERT_TRUE(until([this] { return game_->active("warningPopup"); }));
    EXPECT_EQ(game_->text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_EQ(game_->text("warningPopup/Frame/message"), "Not enough gold");
}

TEST_F(OnlineRoad, CancelWaitsForTheServerAndTheFourthSearchCoolsDown) {
    signIn("sam");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        search();
        // No cancel before the waiting reply names the battle.
        EXPECT_FALSE(game_->interactable("cancelBtn"));
        ASSERT_TRUE(until([this] { return game_->interactable("cancelBtn"); }, 5));
        ASSERT_TRUE(game_->press("cancelBtn"));
        EXPECT_FALSE(game_->interactable("cancelBtn"));  // pressed once
        ASSERT_TRUE(until([this] { return game_->sceneName() == "MainMenu"; }));
        EXPECT_TRUE(game_->log().contains("Left The Match SuccesFully"));
    }
    search();
    ASSERT_TRUE(until([this] { return game_->active("warningPopup"); }));
    EXPECT_EQ(game_->text("warningPopup/Frame/Title/titleText"), "Match Making Cooldown!");
    // Read in peace: no reconnect sends the player away meanwhile.
    game_->runWallSeconds(1.5);
    EXPECT_EQ(game_->sceneName(), "MatchMaking");
    EXPECT_EQ(web_->profile(token_).coin, 250);
}

class ExpiringSearch : public OnlineRoad {
protected:
    ExpiringSearch() : OnlineRoad(10, 1s) {}
};

TEST_F(ExpiringSearch, AnExpiredSearchSaysSo) {
    signIn("sam");
    search();
    ASSERT_TRUE(until([this] { return game_->active("warningPopup"); }));
    EXPECT_EQ(game_->text("warningPopup/Frame/Title/titleText"), "Match Making Expired");
}

// ---- found, resumed --------------------------------------------------------------------------

TEST_F(OnlineRoad, AFoundRivalHidesCancelAndAReconnectResumesTheMatch) {
    signIn("sam");
    Rival kim = rival("kim");
    search({});
    ASSERT_TRUE(until([this] { return !matchMaking()->battleId().empty(); }));
    kim.search({2});
    kim.found();
    kim.ready();
    ASSERT_TRUE(until([this] { return matchMaking()->isFound(); }));
    EXPECT_FALSE(game_->active("cancelBtn"));
    EXPECT_EQ(game_->text("rivalUsernameTxt"), "kim");
    EXPECT_TRUE(game_->active("rivalBoosters/b2"));
    EXPECT_FALSE(game_->active("rivalBoosters/b0"));
    ASSERT_TRUE(until([this] { return game_->sceneName() == "Game"; }));
    ASSERT_TRUE(until([this] { return match()->isGameStarted(); }, 10));

    // The connection drops and comes back: the match screen takes the new room and goes on.
    Connection::Instance()->connectToServer();
    ASSERT_TRUE(until([this] { return joined(); }));
    EXPECT_EQ(game_->sceneName(), "Game");
    for (int i = 0; i < 5; ++i)
        kim.tap();
    ASSERT_TRUE(until([this] { return game_->x("Rope") < -0.04f; }, 5));
    // Each pull the server reports raises a strength icon on the puller's side, and the
    // pennant hangs from the rope on its chain.
    EXPECT_GT(game_->object("rivalStrengthIcons")->childCount(), 0u);
    EXPECT_EQ(game_->object("playerStrengthIcons")->childCount(), 0u);
    EXPECT_TRUE(game_->find<engine::HingeJoint2D>("ropePennant")->connected());
    ASSERT_TRUE(until([this] { return resultShown(); }, 20));
    EXPECT_TRUE(game_->active("defeatTitle"));
}

TEST_F(OnlineRoad, AResultMissedWhileAwayComesWithTheNextJoin) {
    signIn("sam");
    Rival kim = rival("kim");
    meet(kim);
    // The game loses the server (a dead address) while the battle goes on without it.
    const Config good = Config::current();
    Config away = good;
    away.wsUrl = "ws://127.0.0.1:1/ws";
    Config::install(away);
    Connection::Instance()->connectToServer();
    for (int i = 0; i < 6; ++i) {
        kim.tap();
        game_->runWallSeconds(0.1);
    }
    kim.c().waitForMessage("match_finished", 20s);
    game_->runWallSeconds(2.5);
    EXPECT_FALSE(resultShown());
    EXPECT_TRUE(game_->active("reconnectingBadge"));  // silence of more than two seconds

    // Back online: the join brings the missed result to the open match screen.
    Config::install(good);
    ASSERT_TRUE(until([this] { return resultShown(); }, 10));
    EXPECT_TRUE(game_->active("defeatTitle"));
    EXPECT_EQ(game_->sceneName(), "Game");
    expectStoredProfileIsTheServers();
}

// A search whose server went away: Back (and the cancel button) still lead to the menu.
TEST_F(OnlineRoad, WithoutTheServerTheSearchLeadsBackToTheMenu) {
    signIn("sam");
    search();
    ASSERT_TRUE(until([this] { return !matchMaking()->battleId().empty(); }));
    Connection::Instance()->stopConnection();
    game_->runWallSeconds(1.2);
    EXPECT_TRUE(game_->interactable("cancelBtn"));
    game_->back();
    ASSERT_TRUE(until([this] { return game_->sceneName() == "MainMenu"; }, 5));
}

}  // namespace
}  // namespace game
