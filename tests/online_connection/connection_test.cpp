// The main-room connection against a room server on 127.0.0.1, driven headless.
#include "game/online/connection/connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/furniture/popup.h"
#include "game/online/connection/online_screens.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/navigation/navigation.h"
#include "platform/ads/stand_in_rewarded_video.h"
#include "platform/room/client/room_client.h"
#include "tests/fixtures/room_server/scripted_room_server.h"
#include "tests/state/temp_data_dir.h"

namespace game {
namespace {

using fixtures::ScriptedRoomServer;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;

// Stand-ins for the screens the connection routes between; they only record what they were
// asked.
struct ScreenCalls {
    // Each value in the order it was given. Tests look at the last one for the current state and
    // at a slice to see what happened after a certain moment.
    std::vector<bool> playButton;
    // The status beside the data map of each call, kept apart because the data can carry a status
    // field of its own.
    std::vector<std::pair<bool, ValueMap>> matchMaking;
    int onMessageListener = 0;
    int alwaysListener = 0;
    int waitForOthers = 0;
    std::shared_ptr<platform::Room> matchRoom;
};
// Global because the scene loader creates the screens and tests hold no pointer to them. Assigning
// an empty value resets it, which tests also do midway to count only what follows.
ScreenCalls calls;

class TestMainMenu : public engine::Component, public MainMenuScreen {
public:
    void setPlayerBtn(bool on) override { calls.playButton.push_back(on); }
};
class TestMatchMaking : public engine::Component, public MatchMakingScreen {
public:
    void matchMaking(bool status, const ValueMap& data) override {
        calls.matchMaking.emplace_back(status, data);
    }
};
class TestOnlineMatch : public engine::Component, public OnlineMatchScreen {
public:
    void setOnMessageListener() override { ++calls.onMessageListener; }
    void setAlwayOnMessageListener() override { ++calls.alwaysListener; }
    void waitForOthers() override { ++calls.waitForOthers; }
    void setMainRoom(std::shared_ptr<platform::Room> room) override { calls.matchRoom = room; }
};

// The cast makes the Value hold a byte, the type these messages use for small numbers such as
// playerStatus, founded and the boosters.
Value u8(int v) {
    return Value(static_cast<std::uint8_t>(v));
}

// One side of a battle as the server describes it. The id doubles as the username, so the two
// sides differ in visible fields, and the booster bytes 0 and 3 are expected back as the 32-bit
// list {0, 3}.
ValueMap side(const char* id, int team) {
    return ValueMap{{"id", Value(id)},
                    {"myTeam", u8(team)},
                    {"heroName", Value("pirate")},
                    {"username", Value(id)},
                    {"boosters", Value(ValueList{u8(0), u8(3)})}};
}

// Wraps a message in the frame the server sends: op is msg and the content sits under message.
Value msg(ValueMap message) {
    return Value(ValueMap{{"op", Value("msg")}, {"message", Value(std::move(message))}});
}

// Each status carries only what it needs: 0 nothing more, 1 the battleId of the search being
// waited on, 2 the whole battleData. The time is sent as the text "17" and the routing test
// expects the number 17, so the parsing is covered too.
Value matchStatus(int playerStatus) {
    ValueMap data{{"playerStatus", u8(playerStatus)}};
    if (playerStatus == 1) data.set("battleId", Value("b-wait"));
    if (playerStatus == 2) {
        data.set("battleData", Value(ValueMap{{"time", Value("17")},
                                              {"battleId", Value("b-run")},
                                              {"player", Value(side("me", 1))},
                                              {"rival", Value(side("you", 2))}}));
    }
    return msg(
        ValueMap{{"type", Value("match_status")}, {"status", Value(true)}, {"data", Value(data)}});
}

// Each test makes its own scripted server and game, because many need special server options or
// two servers. Declaring the server before the game lets the game be destroyed first.
class ConnectionTest : public ::testing::Test {
protected:
    // This state is static and would leak between tests. The constructor runs once per test, so a
    // test that loops over cases has to repeat these resets itself.
    ConnectionTest() {
        calls = {};
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        Connection::setMainRoom(nullptr);
    }
    ~ConnectionTest() override {
        // By now the game and servers local to the test body are gone. The video instance is a raw
        // pointer to video_, which is destroyed right after this, so it is unset first.
        Connection::setMainRoom(nullptr);
        platform::RewardedVideo::setInstance(nullptr);
    }

    // The game with the three screens above standing in for the real ones.
    std::unique_ptr<engine::Harness> startGame() {
        engine::HarnessOptions o;
        o.extraContent = {QUORVI_TEST_CONTENT_DIR};
        o.setup = [](engine::Engine& e) {
            registerNavigation(e);
            registerFurniture(e);
            e.registry().add<Connection>("Connection");
            e.registry().add<TestMainMenu>("TestMainMenu");
            e.registry().add<TestMatchMaking>("TestMatchMaking");
            e.registry().add<TestOnlineMatch>("TestOnlineMatch");
            for (const char* s : {"MainMenu", "MatchMaking", "Game"})
                e.scenes().registerScene(s, std::string("scenes/ConnectionTest") + s + ".json", {});
        };
        auto game = std::make_unique<engine::Harness>(o);
        video_ = std::make_unique<platform::StandInRewardedVideo>(
            game->engine(), std::vector<std::string>{"freeGolds"}, 1);
        platform::RewardedVideo::setInstance(video_.get());
        return game;
    }

    // Call this before the connection is to connect. The port is known once the server object
    // exists, and only wsUrl changes in the copied config.
    void useServer(const ScriptedRoomServer& server) {
        Config config = Config::current();
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server.port());
        Config::install(config);
    }

    // A fixed token, so tests can find it in the join's options and check that it does not appear
    // in the log.
    static void logIn() {
        LocalStorage::saveAuthData([] {}, "token-of-sam", true, false, false);
    }

    // Frames at a pace near real time, until `done` holds (wall-clock bound: sockets are real).
    template <class F>
    static bool runUntil(engine::Harness& game, F done, double wallSeconds = 10) {
        // A condition that already holds returns true without running a frame. On timeout the
        // result is false, and callers assert on it where it matters.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            game.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The next frame a client sent, while the game goes on running.
    template <class Server>
    static std::optional<ValueMap> frameFrom(engine::Harness& game, Server& server) {
        // Polls with a wait of 0 so that frames go on between tries; blocking here would stop the
        // very game that is to send the frame. Each call takes one frame off the queue, oldest
        // first, and yields an empty optional on timeout.
        std::optional<ValueMap> frame;
        runUntil(game, [&] {
            frame = server.nextFrame(0);
            return frame.has_value();
        });
        return frame;
    }

    // Lets frames and the network run for a while (for things that must not happen).
    static void settle(engine::Harness& game, double wallSeconds = 0.5) {
        // The condition never holds, so the whole time passes; the false result is expected and
        // dropped.
        runUntil(
            game, [] { return false; }, wallSeconds);
    }

    // Opens the main menu and waits for the join and the match status request.
    bool joinFromMainMenu(engine::Harness& game, ScriptedRoomServer& server) {
        // Address and token have to be in place before the menu opens, because the connection
        // starts from that scene.
        useServer(server);
        logIn();
        if (!game.open("MainMenu")) return false;
        // Taking the join and the status request off the queue here means that the next frame a
        // test reads is one its own steps caused.
        auto join = frameFrom(game, server);
        auto ask = frameFrom(game, server);
        if (!join || !ask) return false;
        return runUntil(game, [] {
            return Connection::getMainRoom() && Connection::getMainRoom()->isJoined();
        });
    }

    testing::TempDataDir dir_;
    std::unique_ptr<platform::StandInRewardedVideo> video_;
};

TEST_F(ConnectionTest, WithoutLoginConnectsButJoinsNothingThenALoginJoins) {
    ScriptedRoomServer server;
    useServer(server);
    auto game = startGame();
    ASSERT_TRUE(game->open("MainMenu"));
    ASSERT_NE(Connection::Instance(), nullptr);
    // Without a token the socket still opens, but no frame follows and no room is made, which the
    // next checks confirm after a short wait.
    ASSERT_TRUE(runUntil(*game, [&] { return server.connections() == 1; }));
    settle(*game, 0.3);
    EXPECT_FALSE(server.nextFrame(0));
    EXPECT_FALSE(Connection::getMainRoom());
    // Exactly one call, with false: the button is switched off once and is not set again while
    // nobody is logged in.
    EXPECT_EQ(calls.playButton, std::vector<bool>{false});
    // Initialised once at start, with the id for this platform.
    EXPECT_TRUE(video_->isInitialized());
    EXPECT_EQ(video_->gameId(), Config::current().videoGameIdAndroid);
    EXPECT_FALSE(video_->testMode());

    logIn();
    // The menu is already open, so the new login takes effect through this explicit call, which
    // replaces the first client.
    Connection::Instance()->connectToServer();
    auto join = frameFrom(*game, server);
    ASSERT_TRUE(join);
    EXPECT_EQ(*join->stringAt("op"), "join");
    EXPECT_EQ(*join->stringAt("room"), "mainRoom");
    EXPECT_EQ(*join->mapAt("options"), (ValueMap{{"token", Value("token-of-sam")}}));
    auto ask = frameFrom(*game, server);
    ASSERT_TRUE(ask);
    EXPECT_EQ(*ask->mapAt("message"), (ValueMap{{"type", Value("get_match_status")}}));
    // The emptiness check guards back(). Only the latest value counts, since earlier entries are
    // the false ones from before the login.
    ASSERT_TRUE(
        runUntil(*game, [&] { return !calls.playButton.empty() && calls.playButton.back(); }));
    EXPECT_EQ(Connection::Instance()->mainRoomSessionId(), "session-1");
    EXPECT_TRUE(game->log().contains("Joined room successfully with Session ID:session-1"));
    EXPECT_FALSE(game->log().contains("token-of-sam"));
    // The first client, replaced by the login's, is closed rather than left open.
    ASSERT_TRUE(runUntil(*game, [&] { return server.liveConnections() == 1; }));
}

TEST_F(ConnectionTest, RoutesByPlayerStatusFromEachScreen) {
    struct Case {
        const char* from;
        int status;
        const char* to;
    };
    // Every screen with every status. The uneven row is Game with status 1: it leads to MainMenu,
    // whereas the same status moves MainMenu on to MatchMaking.
    const Case cases[] = {
        {"MainMenu", 0, "MainMenu"},
        {"MainMenu", 1, "MatchMaking"},
        {"MainMenu", 2, "Game"},
        {"MatchMaking", 0, "MainMenu"},
        {"MatchMaking", 1, "MatchMaking"},
        {"MatchMaking", 2, "Game"},
        {"Game", 0, "MainMenu"},
        {"Game", 1, "MainMenu"},
        {"Game", 2, "Game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " status " + std::to_string(c.status));
        // The fixture's constructor ran once for the whole table, so each case clears the static
        // state again, or the battle of one case would be seen by the next.
        calls = {};
        LocalTempBattleData::ClearData();
        PlayerBattleStatus::ClearData();
        Connection::setMainRoom(nullptr);
        ScriptedRoomServer server;
        auto game = startGame();
        ASSERT_TRUE(joinFromMainMenu(*game, server));
        // The join is made from the main menu in each case; the starting screen is opened
        // afterwards, and only then is the status sent.
        if (std::string(c.from) != "MainMenu") {
            ASSERT_TRUE(game->open(c.from));
        }
        server.send(matchStatus(c.status));
        // A scene change can be waited for, but staying put cannot: there the game runs for half a
        // second so that a wrong move would have time to show.
        if (std::string(c.from) != c.to) {
            ASSERT_TRUE(runUntil(*game, [&] { return game->sceneName() == c.to; }));
        } else {
            settle(*game);
            EXPECT_EQ(game->sceneName(), c.to);
        }
        // Resuming means entering the match from another screen. A player already in Game with
        // status 2 has nothing to load again, so the flag stays false.
        const bool resumed = c.status == 2 && std::string(c.from) != "Game";
        EXPECT_EQ(PlayerBattleStatus::IsResumeGame(), resumed);
        // Only the main menu takes up a waiting search again; MatchMaking is already there and
        // Game goes back to the menu.
        const bool waitsAgain = c.status == 1 && std::string(c.from) == "MainMenu";
        EXPECT_EQ(PlayerBattleStatus::IsMatchMakingAgain(), waitsAgain);
        if (waitsAgain) {
            EXPECT_EQ(LocalTempBattleData::BattleId(), "b-wait");
        }
        if (resumed) {
            EXPECT_EQ(LocalTempBattleData::Time(), 17);
            EXPECT_EQ(LocalTempBattleData::BattleId(), "b-run");
            EXPECT_EQ(LocalTempBattleData::Boosters(), (std::vector<std::int32_t>{0, 3}));
            EXPECT_EQ(LocalTempBattleData::Player(), side("me", 1));
            EXPECT_EQ(LocalTempBattleData::Rival(), side("you", 2));
            EXPECT_EQ(Connection::Instance()->player(), side("me", 1));
        }
        // In the match already, the status reaches the screen directly: it attaches its lasting
        // listener and waits for the others, once each.
        if (std::string(c.from) == "Game" && c.status == 2) {
            EXPECT_EQ(calls.alwaysListener, 1);
            EXPECT_EQ(calls.waitForOthers, 1);
            // The connection's own handler stays attached beside the match screen's: the next
            // search's replies still reach the matchmaking screen.
            ASSERT_TRUE(game->open("MatchMaking"));
            server.send(msg(ValueMap{{"type", Value("match_making")},
                                     {"status", Value(true)},
                                     {"data", Value(ValueMap{{"founded", u8(0)}})}}));
            ASSERT_TRUE(server.flush());
            ASSERT_TRUE(runUntil(*game, [] { return !calls.matchMaking.empty(); }));
        }
    }
}

TEST_F(ConnectionTest, TheMatchScreenDropsAStatusMissingItsFieldLikeEveryScreen) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    ASSERT_TRUE(game->open("Game"));
    // Opening Game may have made calls of its own, so the record is emptied to leave only what the
    // two incomplete messages cause.
    calls = {};
    // Status 2 without "battleData", status 1 without "battleId": neither is acted on.
    server.send(msg(ValueMap{{"type", Value("match_status")},
                             {"status", Value(true)},
                             {"data", Value(ValueMap{{"playerStatus", u8(2)}})}}));
    server.send(msg(ValueMap{{"type", Value("match_status")},
                             {"status", Value(true)},
                             {"data", Value(ValueMap{{"playerStatus", u8(1)}})}}));
    ASSERT_TRUE(server.flush());
    // With their fields present, status 2 would raise both counters and status 1 would leave for
    // MainMenu. Zero counts and an unchanged scene after a second therefore show that both were
    // dropped.
    settle(*game, 1.0);
    EXPECT_EQ(calls.alwaysListener, 0);
    EXPECT_EQ(calls.waitForOthers, 0);
    EXPECT_EQ(game->sceneName(), "Game");
}

TEST_F(ConnectionTest, HandsMatchMakingAndInMatchMessagesToTheirScreens) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    ASSERT_TRUE(game->open("MatchMaking"));
    // The inner status is true while the message's own is false, so the check below can tell which
    // of them was handed over.
    const ValueMap data{{"founded", u8(6)}, {"status", Value(true)}};
    server.send(msg(ValueMap{
        {"type", Value("match_making")}, {"status", Value(false)}, {"data", Value(data)}}));
    // Not a string type, and an unknown type: both ignored.
    server.send(msg(ValueMap{{"type", u8(1)}}));
    server.send(msg(ValueMap{{"type", Value("something_new")}, {"data", Value(ValueMap{})}}));
    ASSERT_TRUE(runUntil(*game, [] { return !calls.matchMaking.empty(); }));
    EXPECT_FALSE(calls.matchMaking[0].first);  // the top-level status, not the one in data
    EXPECT_EQ(calls.matchMaking[0].second, data);

    // This message comes after the two ignored ones, so its arrival also shows that they did not
    // stop the handler.
    ASSERT_TRUE(game->open("Game"));
    server.send(msg(ValueMap{{"type", Value("in_match")},
                             {"data", Value(ValueMap{{"ropePosition", Value(0.0)}})}}));
    ASSERT_TRUE(runUntil(*game, [] { return calls.onMessageListener == 1; }));
    EXPECT_EQ(game->sceneName(), "Game");
}

TEST_F(ConnectionTest, ReconnectsWithinASecondWhenTheServerComesBack) {
    auto first = std::make_unique<ScriptedRoomServer>();
    // Kept so that the second server can listen on the same port: the client's configured address
    // does not change while it is offline.
    const int port = first->port();
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, *first));
    first.reset();  // the server goes away
    // Losing the socket has to clear the main room, since the reconnect check treats a remaining
    // room as a connection.
    ASSERT_TRUE(runUntil(*game, [] { return !Connection::getMainRoom(); }));
    EXPECT_TRUE(game->log().contains("Connection Closed"));
    game->runSeconds(3);  // offline for a while: the check keeps trying

    ScriptedRoomServer::Options samePort;
    samePort.port = port;
    ScriptedRoomServer second(samePort);
    const double backAt = game->engine().time();
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
    // Game time: one check interval plus the handshake.
    EXPECT_LT(game->engine().time() - backAt, 2.5);
    ASSERT_TRUE(frameFrom(*game, second));  // join
    ASSERT_TRUE(frameFrom(*game, second));  // get_match_status

    // Once back, it stays: no stray reconnects from the clients of the offline time.
    const int connections = second.connections();
    settle(*game, 1.5);
    EXPECT_EQ(second.connections(), connections);
    EXPECT_EQ(second.liveConnections(), 1);
    EXPECT_TRUE(Connection::getMainRoom() && Connection::getMainRoom()->isJoined());
}

// A pairing moves the player's session to the battle's node: the game keeps its main room
// and asks nothing again; a later drop reconnects through the one address it was given.
TEST_F(ConnectionTest, ARedirectKeepsTheRoomAndADropAfterItGoesBackToTheBaseAddress) {
    ScriptedRoomServer base;
    ScriptedRoomServer::Options scripted;
    // The battle node leaves the join unanswered so that the test can reply itself, with a session
    // id that differs from the base server's.
    scripted.answerJoins = false;
    ScriptedRoomServer battleNode(scripted);
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, base));
    // Holding the pointer lets the test check later that it is the same room object, not a new one
    // with the same name.
    const auto room = Connection::getMainRoom();
    const std::size_t buttonCalls = calls.playButton.size();

    // The redirect has to arrive before the close, so that the client already knows the new
    // address when 4011 ends the old socket.
    base.send(Value(ValueMap{{"op", Value("redirect")}, {"url", Value(battleNode.url())}}));
    base.closeConnection(4011);
    auto join = frameFrom(*game, battleNode);
    ASSERT_TRUE(join);
    EXPECT_EQ(*join->stringAt("op"), "join");
    battleNode.send(Value(ValueMap{{"op", Value("joined")},
                                   {"room", Value("mainRoom")},
                                   {"sessionId", Value("session-b")},
                                   {"rejoined", Value(false)}}));
    ASSERT_TRUE(runUntil(*game, [&] { return room->sessionId() == "session-b"; }));
    settle(*game, 1.2);
    EXPECT_EQ(base.liveConnections(), 0);
    EXPECT_EQ(Connection::getMainRoom(), room);
    EXPECT_TRUE(room->isJoined());
    EXPECT_FALSE(game->log().contains("Connection Closed"));
    EXPECT_FALSE(battleNode.nextFrame(0));  // no second get_match_status: no second joined
    // Only the calls made since the redirect are counted; a single false among them would mean the
    // play button went off during the move.
    EXPECT_EQ(std::count(calls.playButton.begin() + static_cast<long>(buttonCalls),
                         calls.playButton.end(), false),
              0);

    battleNode.dropConnection();
    // Two connections in all: the first join and the one after the drop. The node's count staying
    // at 1 shows that the redirect address was not used again.
    ASSERT_TRUE(runUntil(*game, [&] { return base.connections() == 2; }));
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
    EXPECT_EQ(battleNode.connections(), 1);
}

// The node a redirect names died meanwhile: that is a lost connection like any, and the next
// one goes through the base address again.
TEST_F(ConnectionTest, ARedirectToADeadNodeReconnectsThroughTheBaseAddress) {
    ScriptedRoomServer base;
    std::string deadUrl;
    {
        // A server that lived briefly gives a well-formed address on which nothing listens any
        // more once the block ends.
        ScriptedRoomServer gone;
        deadUrl = gone.url();
    }
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, base));
    base.send(Value(ValueMap{{"op", Value("redirect")}, {"url", Value(deadUrl)}}));
    base.closeConnection(4011);
    ASSERT_TRUE(runUntil(*game, [&] { return base.connections() == 2; }));
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
    EXPECT_TRUE(game->log().contains("Connection Closed"));
}

TEST_F(ConnectionTest, ReplacedClientsAreClosedAndTheirEventsIgnored) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    // Reconnects while connected (a login, the tutorial's play step): each old client
    // reached the server before it was replaced.
    for (int i = 0; i < 3; ++i) {
        // Waiting for each new connection before asking for the next makes every client really
        // reach the server; otherwise one could be replaced before its socket opened.
        const int before = server.connections();
        Connection::Instance()->connectToServer();
        ASSERT_TRUE(runUntil(*game, [&] { return server.connections() == before + 1; }));
    }
    ASSERT_TRUE(runUntil(*game, [&] { return server.liveConnections() == 1; }));
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
    // The old clients' closes came in meanwhile; none of them forgot the current room.
    settle(*game, 1.5);
    // The first client plus three replacements make 4. A fifth would mean that the late close of
    // an old client had set off a reconnect.
    EXPECT_EQ(server.connections(), 4);
    EXPECT_TRUE(Connection::getMainRoom() && Connection::getMainRoom()->isJoined());
}

// A join the server has not answered yet is no connection: the play button stays off.
TEST_F(ConnectionTest, AJoinNotYetAnsweredKeepsThePlayButtonOff) {
    ScriptedRoomServer::Options silentJoins;
    silentJoins.answerJoins = false;
    ScriptedRoomServer server(silentJoins);
    useServer(server);
    logIn();
    auto game = startGame();
    ASSERT_TRUE(game->open("MainMenu"));
    ASSERT_TRUE(frameFrom(*game, server));  // the join
    game->runSeconds(2.5);                  // the check has looked twice
    // The room object is there already, so its mere existence must not count as connected; no true
    // may have reached the button.
    ASSERT_TRUE(Connection::getMainRoom());
    EXPECT_FALSE(Connection::getMainRoom()->isJoined());
    EXPECT_EQ(std::count(calls.playButton.begin(), calls.playButton.end(), true), 0);
}

TEST_F(ConnectionTest, ARefusedJoinIsForgottenAndRetried) {
    ScriptedRoomServer::Options refuse;
    refuse.refuseJoinsWith = 4500;  // a server error: the next try may well work
    ScriptedRoomServer server(refuse);
    useServer(server);
    logIn();
    auto game = startGame();
    ASSERT_TRUE(game->open("MainMenu"));
    ASSERT_TRUE(runUntil(*game, [&] { return game->log().contains("refused by the script"); }));
    EXPECT_FALSE(Connection::getMainRoom());
    // Retries go on for as long as the server refuses, so the count is a lower bound, while at
    // most one socket may remain open at a time.
    ASSERT_TRUE(runUntil(*game, [&] { return server.connections() >= 2; }));
    ASSERT_TRUE(runUntil(*game, [&] { return server.liveConnections() <= 1; }));
}

// A refused token would be refused again every second: the check waits for a new login.
TEST_F(ConnectionTest, ARefusedTokenStopsTheCheckUntilANewLogin) {
    ScriptedRoomServer::Options refuse;
    refuse.refuseJoinsWith = 4005;
    ScriptedRoomServer server(refuse);
    useServer(server);
    logIn();
    auto game = startGame();
    ASSERT_TRUE(game->open("MainMenu"));
    ASSERT_TRUE(runUntil(*game, [&] { return game->log().contains("refused by the script"); }));
    // Longer than two check intervals, so a check that was still running would have made a second
    // connection by now.
    settle(*game, 2.5);
    EXPECT_EQ(server.connections(), 1);
    // Empties the queue of the refused join, so that the join found below can only be the one with
    // the new token.
    while (server.nextFrame(0)) {
    }

    LocalStorage::saveAuthData([] {}, "a-new-token", true, false, false);
    Connection::Instance()->connectToServer();
    std::optional<ValueMap> join;
    // This server refuses the new token as well, so the test looks at the join that was sent and
    // not for a joined room. Other frames are read and passed over.
    ASSERT_TRUE(runUntil(*game, [&] {
        while (auto f = server.nextFrame(0))
            if (f->stringAt("op") && *f->stringAt("op") == "join") join = f;
        return join.has_value();
    }));
    EXPECT_EQ(*join->mapAt("options"), (ValueMap{{"token", Value("a-new-token")}}));
}

TEST_F(ConnectionTest, AfterALogoutNothingReconnects) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    // The token goes first, so that nothing is left to join with by the time the connection
    // closes.
    LocalStorage::clearAuthData();
    Connection::Instance()->disconnectFromServer();
    ASSERT_TRUE(runUntil(*game, [&] { return server.liveConnections() == 0; }));
    settle(*game, 2.5);
    EXPECT_EQ(server.connections(), 1);
}

// Another device joined with the account: reconnecting would take the session back from it,
// so the player is told and the connection waits for them.
TEST_F(ConnectionTest, ASessionTakenOverElsewhereWaitsForThePlayer) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    server.closeConnection(4010);
    auto* popup = game->find<furniture::WarningPopup>("warningPopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(runUntil(*game, [&] { return popup->isShown(); }));
    EXPECT_EQ(game->text("message"), "logged in on another device");
    EXPECT_FALSE(Connection::getMainRoom());
    settle(*game, 2.5);
    EXPECT_EQ(server.connections(), 1);

    // The player's confirmation is what allows the connection again; the second connection appears
    // only after this press.
    ASSERT_TRUE(game->press("okBtn"));
    ASSERT_TRUE(runUntil(*game, [&] { return server.connections() == 2; }));
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
}

TEST_F(ConnectionTest, DisconnectLeavesClosesAndClearsTheBattle) {
    ScriptedRoomServer server;
    auto game = startGame();
    ASSERT_TRUE(joinFromMainMenu(*game, server));
    // Gives the disconnect something to clear. No frame runs between the call and the check, so
    // the battle data has to be gone when the call returns.
    LocalTempBattleData::BattleId() = "b-1";
    Connection::Instance()->disconnectFromServer();
    EXPECT_FALSE(LocalTempBattleData::BattleId());
    EXPECT_TRUE(game->log().contains("DISCONNECT"));
    // The leave has to reach the server before the socket closes, so that it learns of a
    // deliberate exit; the room and the connection go afterwards.
    auto leave = frameFrom(*game, server);
    ASSERT_TRUE(leave);
    EXPECT_EQ(*leave->stringAt("op"), "leave");
    ASSERT_TRUE(runUntil(*game, [] { return !Connection::getMainRoom(); }));
    ASSERT_TRUE(runUntil(*game, [&] { return server.liveConnections() == 0; }));
}

TEST_F(ConnectionTest, ReJoinRoomUsesTheLastSessionAndTheToken) {
    ScriptedRoomServer server;
    auto game = startGame();
    useServer(server);
    ASSERT_TRUE(game->open("MainMenu"));  // no login: no session yet
    Connection::Instance()->ReJoinRoom();
    EXPECT_TRUE(game->log().contains("Cannot ReJoin without having a sessionId"));

    logIn();
    Connection::Instance()->connectToServer();
    // The join and the status request are taken off the queue, so that the next frame read is the
    // rejoin.
    ASSERT_TRUE(frameFrom(*game, server));
    ASSERT_TRUE(frameFrom(*game, server));
    ASSERT_TRUE(runUntil(
        *game, [] { return Connection::getMainRoom() && Connection::getMainRoom()->isJoined(); }));
    Connection::Instance()->ReJoinRoom();
    auto rejoin = frameFrom(*game, server);
    ASSERT_TRUE(rejoin);
    // The whole frame is compared, so a missing or additional field fails too. The session id is
    // the one given by the join just before.
    EXPECT_EQ(*rejoin, (ValueMap{{"op", Value("rejoin")},
                                 {"room", Value("mainRoom")},
                                 {"sessionId", Value("session-1")},
                                 {"options", Value(ValueMap{{"token", Value("token-of-sam")}})}}));
    ASSERT_TRUE(runUntil(*game, [&] {
        return game->log().contains("RE Joined room successfully with Session ID:session-1");
    }));
}

}  // namespace
}  // namespace game
