// The game server over several game threads: players whose connections start on different
// threads meet, come back and replace each other's sessions as on one thread. Connections go
// to the thread with the fewest, so players who connect one after the other start apart.
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "game_server_fixture.h"
#include "server/game/online_rules.h"

namespace server::online {
namespace {

using namespace testing;

class GameThreadsTest : public GameServerTest {
protected:
    void startThreads(int threads) {
        GameServer::Settings s = quick();
        s.threads = threads;
        start(s);
        ASSERT_EQ(server->threads(), static_cast<std::size_t>(threads));
    }

    // Whether a "state" frame shows the session in this battle.
    static bool inBattle(const ValueMap& state, const std::string& battleId) {
        const ValueMap* s = state.mapAt("state");
        const ValueMap* battles = s ? s->mapAt("battles") : nullptr;
        return battles && battles->mapAt(battleId);
    }
};

TEST_F(GameThreadsTest, FourPairsOnFourThreadsPlayTheirBattlesAtOnce) {
    startThreads(4);
    std::vector<Player> players;
    for (int i = 0; i < 8; ++i)
        players.push_back(join(i % 2 ? profile(i + 1, "p" + std::to_string(i), 250)
                                     : strong(i + 1, "p" + std::to_string(i))));
    EXPECT_TRUE(statsShow(8));
    // Each pair is two neighbours, so that every battle brings one side from another thread.
    for (int pair = 0; pair < 4; ++pair) {
        Player& a = players[2 * pair];
        Player& b = players[2 * pair + 1];
        a.search();
        a.c().waitForMessage("match_making");
        b.search();
        a.found();
        b.found();
        EXPECT_EQ(a.battleId, b.battleId);
    }
    for (Player& p : players)
        p.ready();
    for (Player& p : players)
        p.c().waitForMessage("game_ready");
    // Every tap is answered on both sides of its own battle only.
    for (int pair = 0; pair < 4; ++pair)
        players[2 * pair + 1].tap();
    for (int pair = 0; pair < 4; ++pair) {
        EXPECT_DOUBLE_EQ(players[2 * pair + 1].nextRope(), 0.04) << "pair " << pair;
        EXPECT_DOUBLE_EQ(players[2 * pair].nextRope(), -0.04) << "pair " << pair;
    }
    for (int i = 0; i < 9; ++i)
        for (int pair = 0; pair < 4; ++pair)
            players[2 * pair].tap();
    for (Player& p : players)
        EXPECT_EQ(p.finished().byteAt("winnerTeam"), std::uint8_t{1});
    ASSERT_EQ(store.records().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(store.profile(i + 1).coin, 250 - static_cast<int>(game::rules::kOnlineEntryFee) +
                                                 rules::rewardFor(1, i % 2 ? 2 : 1, false).coin);
    EXPECT_EQ(server->stats().battlesFinished, 4u);
    for (Player& p : players)
        EXPECT_EQ(statusOf(p), 0);
}

// Alice's second device connects to another thread than her first; the old connection hears
// 4010 and the new session lives where her game state is.
TEST_F(GameThreadsTest, ANewJoinReplacesASessionHeldOnAnotherThread) {
    startThreads(2);
    Player a = join(strong(1, "alice"));
    Player b = join(profile(2, "bob", 250));
    startBattle(a, b);

    Player again;
    again.client = std::make_unique<ProtocolClient>(port);  // to the other thread
    again.token = a.token;
    again.session = again.c().joinAndWait(a.token);
    EXPECT_NE(again.session, a.session);
    EXPECT_EQ(a.c().waitForClose(), 4010);
    // The battle goes on with the new connection.
    EXPECT_TRUE(inBattle(again.c().waitForOp("state"), a.battleId));
    again.battleId = a.battleId;
    again.playerId = a.playerId;
    again.team = a.team;
    for (int i = 0; i < 9; ++i)
        again.tap();
    EXPECT_EQ(again.finished().byteAt("winnerTeam"), std::uint8_t{1});
    EXPECT_EQ(b.finished().byteAt("winnerTeam"), std::uint8_t{1});
    EXPECT_EQ(store.records().size(), 2u);
}

// Bob drops out of a battle held on the other thread and comes back on a connection that lands
// on his old thread; the rejoin finds his session and battle there.
TEST_F(GameThreadsTest, ARejoinOnAnotherThreadFindsItsSessionAndBattle) {
    startThreads(2);
    Player a = join(strong(1, "alice"));
    Player b = join(profile(2, "bob", 250));
    startBattle(a, b);  // bob moved to alice's thread, which holds both connections now
    b.c().drop();
    EXPECT_TRUE(statsShow(1));

    b.client = std::make_unique<ProtocolClient>(port);  // to the empty thread
    b.c().rejoin(b.session, b.token);
    ValueMap joined = b.c().waitForOp("joined");
    EXPECT_EQ(joined.boolAt("rejoined"), true);
    EXPECT_TRUE(inBattle(b.c().waitForOp("state"), b.battleId));
    EXPECT_EQ(statusOf(b), 2);
    a.tap();
    b.ropeReaches(-0.26);
    for (int i = 0; i < 8; ++i)
        a.tap();
    EXPECT_EQ(b.finished().byteAt("winnerTeam"), std::uint8_t{1});
}

TEST_F(GameThreadsTest, MaintenanceAndStopReachEveryThread) {
    startThreads(3);
    std::vector<Player> players;
    for (int i = 0; i < 3; ++i)
        players.push_back(join(profile(i + 1, "p" + std::to_string(i), 250)));
    server->setMaintenance(true);
    for (Player& p : players) {
        p.search();
        ValueMap refused = p.c().waitForMessage("match_making");
        EXPECT_EQ(dataOf(refused)->byteAt("founded"), std::uint8_t{rules::refusedMaintenance});
    }
    EXPECT_TRUE(statsShow(3));
    EXPECT_EQ(server->openConnections(), 3u);
    server->stop();
    for (Player& p : players)
        EXPECT_EQ(p.c().waitForClose(), 1001);
}

// Zero threads means one per CPU the process may run on, so that a server started under
// `taskset -c 1` runs one game thread, not one per core of the machine.
TEST_F(GameThreadsTest, ZeroThreadsFollowTheCpuAffinity) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    GameServer::Settings s = quick();
    s.threads = 0;
    GameServer pinned(store, s);
    EXPECT_EQ(pinned.threads(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    GameServer free(store, s);
    EXPECT_EQ(free.threads(), static_cast<std::size_t>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace server::online
