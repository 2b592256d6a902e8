// The main-room connection against the real quorvi-server (web API and game server) on
// 127.0.0.1, with a second player speaking the protocol directly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/furniture/popup.h"
#include "game/online/connection/connection.h"
#include "game/online/connection/online_screens.h"
#include "game/online/room_messages/room_messages.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/navigation/navigation.h"
#include "platform/room/client/room_client.h"
#include "server/app/game_server_host.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using platform::ValueMap;

// The Quiet screens satisfy the interfaces the connection calls into and do nothing more, so scene
// changes in these tests come from the connection. Only the play button state is kept, in a
// static, because tests read it without looking the component up; being static it outlives a
// harness, so the fixture sets it back to false.
class QuietMainMenu : public engine::Component, public MainMenuScreen {
public:
    void setPlayerBtn(bool on) override { interactable = on; }
    static inline bool interactable = false;
};
class QuietMatchMaking : public engine::Component, public MatchMakingScreen {
public:
    void matchMaking(bool, const ValueMap&) override {}
};
class QuietMatch : public engine::Component, public OnlineMatchScreen {
public:
    void setOnMessageListener() override {}
    void setAlwayOnMessageListener() override {}
    void waitForOthers() override {}
    void setMainRoom(std::shared_ptr<platform::Room>) override {}
};

// Starts a real server with its game server attached, points the client's wsUrl at it, then builds
// the game. Nothing connects until a test opens a scene, so a test saves its login first and then
// opens the main menu.
class ConnectionGameServerTest : public ::testing::Test {
protected:
    ConnectionGameServerTest() {
        server::testing::TestServer::Setup setup;
        // The game server has to be attached to the app before it starts, and the app exists only
        // inside TestServer, so the host is created from this hook.
        setup.beforeStart = [this](server::ServerApp& app) {
            host_ = std::make_unique<server::online::GameServerHost>(app);
        };
        web_ = std::make_unique<server::testing::TestServer>(setup);
        // Needs the running server, since the port is read from it. The copy of the current config
        // keeps the other settings and changes only the socket address.
        Config config = Config::current();
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(web_->app().port()) + "/ws";
        Config::install(config);
        // Battle data, battle status and the main room are static and would carry over from an
        // earlier test in the same process, so they are cleared before the game exists.
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        Connection::setMainRoom(nullptr);
        QuietMainMenu::interactable = false;

        engine::HarnessOptions o;
        o.extraContent = {QUORVI_TEST_CONTENT_DIR};
        o.setup = [](engine::Engine& e) {
            registerNavigation(e);
            registerFurniture(e);
            e.registry().add<Connection>("Connection");
            e.registry().add<QuietMainMenu>("TestMainMenu");
            e.registry().add<QuietMatchMaking>("TestMatchMaking");
            e.registry().add<QuietMatch>("TestOnlineMatch");
            // The scenes keep the names the connection navigates to, such as Game, but load small
            // test files, for example scenes/ConnectionTestGame.json.
            for (const char* s : {"MainMenu", "MatchMaking", "Game"})
                e.scenes().registerScene(s, std::string("scenes/ConnectionTest") + s + ".json", {});
        };
        game_ = std::make_unique<engine::Harness>(o);
    }
    ~ConnectionGameServerTest() override {
        // The game goes first, while the server it talks to is still up. The static main room is
        // then released, so that no room outlives the test.
        game_.reset();
        Connection::setMainRoom(nullptr);
    }

    // Checks the condition before each frame, so one that already holds costs no frame. The limit
    // is wall time because real sockets do not follow game time, and the short sleep gives the
    // network threads time to work.
    template <class F>
    bool runUntil(F done, double wallSeconds = 15) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            game_->runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The room can exist before its join is answered and can be null after a close, so both are
    // checked.
    static bool joined() {
        return Connection::getMainRoom() && Connection::getMainRoom()->isJoined();
    }

    // Order matters: members are destroyed in reverse, so the game goes before the server, the
    // server before the host, and the data directory last.
    testing::TempDataDir dir_;
    std::unique_ptr<server::online::GameServerHost> host_;
    std::unique_ptr<server::testing::TestServer> web_;
    std::unique_ptr<engine::Harness> game_;
};

TEST_F(ConnectionGameServerTest, JoinsWithTheStoredTokenAndStaysInTheMenu) {
    LocalStorage::saveAuthData([] {}, web_->registerPlayer("sam"), true, false, false);
    ASSERT_TRUE(game_->open("MainMenu"));
    ASSERT_TRUE(runUntil(joined));
    EXPECT_FALSE(Connection::Instance()->mainRoomSessionId().empty());
    // Waited for separately, since the button may turn on some frames after the room counts as
    // joined.
    ASSERT_TRUE(runUntil([] { return QuietMainMenu::interactable; }));
    // Status 0 arrives and leaves the player where they are.
    game_->runSeconds(2);
    EXPECT_EQ(game_->sceneName(), "MainMenu");
    EXPECT_TRUE(joined());
}

// The same account joins from a second device: the server closes this session with 4010, and
// this client says so and leaves the session to the other device instead of taking it back.
TEST_F(ConnectionGameServerTest, ASessionTakenOverByAnotherDeviceIsNotTakenBack) {
    const std::string token = web_->registerPlayer("sam");
    LocalStorage::saveAuthData([] {}, token, true, false, false);
    ASSERT_TRUE(game_->open("MainMenu"));
    ASSERT_TRUE(runUntil(joined));
    server::online::testing::ProtocolClient other(web_->app().port());
    other.joinAndWait(token);
    auto* popup = game_->find<furniture::WarningPopup>("warningPopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(runUntil([&] { return popup->isShown(); }));
    EXPECT_EQ(game_->text("message"), "logged in on another device");
    // Counts the lines instead of asking whether one exists: the first join already logged this
    // text, and only a second line would show that the client took the session back.
    auto joins = [&] {
        int n = 0;
        for (const auto& line : game_->log().lines())
            n += line.text.find("Joined room successfully") != std::string::npos;
        return n;
    };
    // Lets 2.5 seconds of wall time pass with frames running, long enough for an unwanted
    // reconnect to show. The condition is the clock itself, so the result needs no check.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    runUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(joins(), 1);
    EXPECT_FALSE(joined());
    // The other device keeps its session: nothing closes it.
    EXPECT_EQ(other.waitForClose(std::chrono::milliseconds(300)), 0);
}

TEST_F(ConnectionGameServerTest, ABadTokenIsNeverAJoin) {
    LocalStorage::saveAuthData([] {}, "not-a-token-of-this-server", true, false, false);
    ASSERT_TRUE(game_->open("MainMenu"));
    ASSERT_TRUE(runUntil([&] { return game_->log().contains(engine::LogLevel::Error, ""); }));
    // Keeps running after the error so that a retry with the same token would also have a chance
    // to show up as a join.
    game_->runSeconds(2);
    EXPECT_FALSE(joined());
    EXPECT_FALSE(game_->log().contains("Joined room successfully"));
    EXPECT_TRUE(Connection::Instance()->mainRoomSessionId().empty());
}

TEST_F(ConnectionGameServerTest, ARejoinDuringABattleResumesIt) {
    const std::string sam = web_->registerPlayer("sam");
    const std::string kim = web_->registerPlayer("kim");
    LocalStorage::saveAuthData([] {}, sam, true, false, false);
    ASSERT_TRUE(game_->open("MainMenu"));
    ASSERT_TRUE(runUntil(joined));

    // Both search (as the matchmaking screen would send it); the server pairs them.
    ASSERT_TRUE(Connection::getMainRoom()->send(matchMakingMessage({}, {}, false)));
    server::online::testing::ProtocolClient rival(web_->app().port());
    rival.joinAndWait(kim);
    rival.message(matchMakingMessage({}, {}, false));
    // The battle must exist before sam's connection drops, or there would be nothing to resume.
    // Frames without a data map are skipped, and founded has to be a byte equal to kFoundRival.
    rival.waitFor([](const ValueMap& f) {
        const ValueMap* d = server::online::testing::dataOf(f);
        return d && d->byteAt("founded") == std::uint8_t{kFoundRival};
    });

    // The connection drops and comes back: the join's match status puts the player back in.
    Connection::Instance()->connectToServer();
    // The test never opens Game itself, so arriving there shows that the match status received
    // after the rejoin was acted on.
    ASSERT_TRUE(runUntil([&] { return game_->sceneName() == "Game"; }));
    EXPECT_TRUE(PlayerBattleStatus::IsResumeGame());
    ASSERT_TRUE(LocalTempBattleData::BattleId());
    EXPECT_FALSE(LocalTempBattleData::BattleId()->empty());
    // The value comes from a live battle and depends on how long the reconnect took, so it is
    // checked as a range, above 0 and at most 30.
    EXPECT_GT(LocalTempBattleData::Time(), 0);
    EXPECT_LE(LocalTempBattleData::Time(), 30);
    ASSERT_TRUE(LocalTempBattleData::Player());
    // The sides are seen from the rejoining client: sam is the player and kim the rival, whichever
    // of them searched first.
    EXPECT_EQ(*LocalTempBattleData::Player()->stringAt("username"), "sam");
    EXPECT_EQ(*LocalTempBattleData::Rival()->stringAt("username"), "kim");
    EXPECT_EQ(LocalTempBattleData::Boosters(), std::vector<std::int32_t>{});
}

}  // namespace
}  // namespace game
