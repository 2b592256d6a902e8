// Real quorvi-server processes as three nodes of one cluster behind one address: the node of
// running battles (their players came to it through that address, or from another node that
// paired them there) is killed outright. Its players come back through the same address to a
// live node within seconds; every battle is settled once by the rule for battles that could
// not finish (the entry given back), each player is told once, and the store shows nothing
// paid twice and nothing lost, also after the dead node starts again. A search of the dead
// node is made again elsewhere, and a paying request it was in the middle of is paid once.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "server/service/kill_points.h"
#include "server/store/postgres_store.h"
#include "server/store/store.h"
#include "tests/cluster/scripted_player.h"
#include "tests/fixtures/cluster_nodes/cluster_nodes.h"
#include "tests/fixtures/cluster_nodes/node_front.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
using server::testing::HttpClient;
using testing::dataOf;
using Player = testing::ScriptedPlayer;

constexpr int kStartGold = 250;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct NodeKilled : ::testing::Test {
    // Battles long enough to be running when the node dies, however loaded the machine.
    fixtures::ClusterNodes cluster{
        {.nodes = 3, .extraArgs = {"--bot-after", "0", "--battle-seconds", "30"}}};

    void SetUp() override {
        if (cluster.skipped()) GTEST_SKIP() << cluster.missing();
        ASSERT_TRUE(cluster.missing().empty()) << cluster.missing();
    }
    // The battle's rows as the shared database has them.
    std::vector<BattleRow> rowsOf(const std::string& battleId) {
        if (!store) store = std::make_unique<PostgresStore>(cluster.store());
        std::vector<BattleRow> rows;
        store->read([&](StoreTx& tx) { rows = tx.battleSides(battleId); });
        return rows;
    }
    std::unique_ptr<PostgresStore> store;
    bool settled(const std::string& battleId) {
        const auto rows = rowsOf(battleId);
        if (rows.empty()) return false;
        for (const BattleRow& r : rows)
            if (!r.endedAtMs) return false;
        return true;
    }

    // Node-1, where every battle of `players` (pairs in order) runs, is killed: each player
    // comes back through `front` to a live node and is told once, every entry is given back
    // once, and a restart of node-1 finds nothing left to settle.
    void killTheFirstNodeAndCheck(std::vector<std::unique_ptr<Player>>& players,
                                  fixtures::NodeFront& front, const HttpClient& web) {
        cluster.kill(0);
        const auto killed = std::chrono::steady_clock::now();
        // Each player hears the loss as a closed connection and comes back at once. A join is
        // sent home to the dead node until its heartbeat has run out (a few seconds); the
        // first one taken settles its battles, and tells, before the status is answered.
        std::vector<std::vector<std::string>> told(players.size());
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = *players[i];
            p.room->waitForClose(5s);
            ASSERT_TRUE(p.join(front.port())) << p.name;
            EXPECT_NE(front.lastNode(), 0);
            told[i] = p.cancelledBeforeStatus();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 20s);
        for (std::size_t b = 0; 2 * b < players.size(); ++b) {
            while (!settled(players[2 * b]->battleId) &&
                   std::chrono::steady_clock::now() < killed + 30s)
                std::this_thread::sleep_for(100ms);
            ASSERT_TRUE(settled(players[2 * b]->battleId)) << b;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s);
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = *players[i];
            EXPECT_EQ(told[i], std::vector<std::string>{p.battleId}) << p.name;
        }
        for (const auto& player : players) {
            const Player& p = *player;
            // The entry back once, the bought booster with it.
            EXPECT_EQ(p.gold(web), kStartGold) << p.name;
            const auto rows = rowsOf(p.battleId);
            EXPECT_EQ(rows.size(), 2u);
            for (const BattleRow& r : rows) {
                EXPECT_EQ(r.winStatus, kBattleAbandoned);
                EXPECT_EQ(r.node, fixtures::ClusterNodes::nameOf(0));
                EXPECT_FALSE(r.toTell);
            }
        }
        // Settled by one live node, once.
        const std::string settledLine =
            "node node-1: " + std::to_string(players.size()) + " open battle rows settled";
        EXPECT_EQ(count(cluster.log(1), settledLine) + count(cluster.log(2), settledLine), 1u)
            << cluster.log(1) << cluster.log(2);

        // The dead node starts again: nothing is left for it to settle, nobody is told again,
        // and the players play on.
        ASSERT_TRUE(cluster.start(0)) << cluster.missing();
        EXPECT_EQ(count(cluster.log(0), "settled after a restart"), 0u) << cluster.log(0);
        Player& ann = *players[0];
        Player& bob = *players[1];
        for (Player* p : {&ann, &bob}) {
            ASSERT_TRUE(p->join(cluster.port(0))) << p->name;
            EXPECT_TRUE(p->cancelledBeforeStatus().empty()) << p->name;
        }
        // Their homes may be on two nodes now: the second searcher is sent to the first.
        ann.search();
        ASSERT_TRUE(dataOf(ann.searchAnswer(true)));
        bob.search();
        bob.found();
        ann.found();
        EXPECT_EQ(ann.battleId, bob.battleId);
        EXPECT_EQ(ann.gold(web), kStartGold - 20);
        for (std::size_t i = 2; i < players.size(); ++i)
            EXPECT_EQ(players[i]->gold(web), kStartGold);
        // The nodes gave Redis its password and wrote it nowhere.
        for (int i = 0; i < cluster.size(); ++i)
            EXPECT_EQ(cluster.log(i).find(cluster.redisPassword()), std::string::npos);
    }
};

// The front after the kill: the next node in order (a standby), or any live node in turn.
struct NodeKilledBehind : NodeKilled, ::testing::WithParamInterface<fixtures::NodeFront::Order> {};

// Several battles run on node-1 (every other player with a bought booster) when it dies.
TEST_P(NodeKilledBehind, EveryBattleIsSettledOnceAndEachPlayerToldOnceOnAnotherNode) {
    constexpr int kBattles = 5;
    fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)}, GetParam());
    HttpClient web(front.baseUrl());
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 2 * kBattles; ++i) {
        players.push_back(std::make_unique<Player>(web, "player" + std::to_string(i)));
        ASSERT_FALSE(players.back()->token.empty()) << i;
        ASSERT_TRUE(players.back()->join(cluster.port(0))) << i;
    }
    auto paid = [](int i) { return i % 2 == 0 ? 20 + 34 : 20; };
    for (int b = 0; b < kBattles; ++b) {
        Player& first = *players[2 * b];
        Player& second = *players[2 * b + 1];
        first.search({1});
        second.search();
        second.found();
        first.found();
        ASSERT_EQ(first.battleId, second.battleId);
        first.ready();
        second.ready();
        first.room->waitForMessage("game_ready");
        first.tap();
    }
    for (int i = 0; i < 2 * kBattles; ++i)
        ASSERT_EQ(players[i]->gold(web), kStartGold - paid(i)) << i;

    killTheFirstNodeAndCheck(players, front, web);
}

INSTANTIATE_TEST_SUITE_P(Fronts, NodeKilledBehind,
                         ::testing::Values(fixtures::NodeFront::Order::standby,
                                           fixtures::NodeFront::Order::balanced),
                         [](const auto& info) {
                             return info.param == fixtures::NodeFront::Order::standby ? "Standby"
                                                                                      : "Balanced";
                         });

// The two players started on two nodes: the second one's search was paired with the one
// waiting on node-1 and sent there, where the battle runs when node-1 dies.
TEST_F(NodeKilled, PlayersWhoStartedOnTwoNodesAreToldOnceWhenTheBattlesNodeDies) {
    fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)});
    HttpClient web(front.baseUrl());
    std::vector<std::unique_ptr<Player>> players;
    players.push_back(std::make_unique<Player>(web, "ann"));
    players.push_back(std::make_unique<Player>(web, "bob"));
    Player& ann = *players[0];
    Player& bob = *players[1];
    ASSERT_TRUE(ann.join(cluster.port(0)));
    ASSERT_TRUE(bob.join(cluster.port(1)));
    ann.search({1});
    const platform::ValueMap waiting = ann.searchAnswer(true);
    ASSERT_TRUE(dataOf(waiting));
    ASSERT_EQ(dataOf(waiting)->byteAt("founded"), std::uint8_t{0});
    bob.search();
    bob.found();
    ann.found();
    ASSERT_EQ(ann.battleId, bob.battleId);
    // Bob was sent to the waiter's node, ann stayed.
    EXPECT_EQ(bob.redirectsFollowed, 1);
    EXPECT_EQ(ann.redirectsFollowed, 0);
    ann.ready();
    bob.ready();
    ann.room->waitForMessage("game_ready");
    bob.tap();
    bob.room->waitForMessage("in_match");
    ASSERT_EQ(ann.gold(web), kStartGold - 20 - 34);
    ASSERT_EQ(bob.gold(web), kStartGold - 20);
    killTheFirstNodeAndCheck(players, front, web);
}

// A search waiting on node-1 when it dies cost nothing and is not kept: its player comes back
// on another node, searches again, and meets the next searcher there, charged once.
TEST_F(NodeKilled, ASearcherOfTheDeadNodeSearchesAgainAndMeetsTheNextSearcher) {
    fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)});
    HttpClient web(front.baseUrl());
    Player cat(web, "cat"), dan(web, "dan");
    ASSERT_TRUE(cat.join(cluster.port(0)));
    ASSERT_TRUE(dan.join(cluster.port(1)));
    cat.search();
    const platform::ValueMap waiting = cat.searchAnswer(true);
    ASSERT_TRUE(dataOf(waiting));
    ASSERT_EQ(dataOf(waiting)->byteAt("founded"), std::uint8_t{0});

    cluster.kill(0);
    cat.room->waitForClose(5s);
    ASSERT_TRUE(cat.join(front.port()));
    EXPECT_TRUE(cat.cancelledBeforeStatus().empty());
    cat.search();
    const platform::ValueMap again = cat.searchAnswer(true);
    ASSERT_TRUE(dataOf(again));
    EXPECT_EQ(dataOf(again)->byteAt("founded"), std::uint8_t{0});
    dan.search();
    dan.found();
    cat.found();
    EXPECT_EQ(cat.battleId, dan.battleId);
    EXPECT_FALSE(cat.battleId.empty());
    EXPECT_EQ(cat.gold(web), kStartGold - 20);
    EXPECT_EQ(dan.gold(web), kStartGold - 20);
}

// Node-1 dies and Redis comes back empty right after, with the list of nodes and the homes
// gone: the live nodes still find node-1 quiet and settle its battle once, and its players,
// back on a live node, are told once with every coin back.
TEST_F(NodeKilled, WhileRedisComesBackEmptyItsBattleIsStillSettledOnce) {
    fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)});
    HttpClient web(front.baseUrl());
    Player ann(web, "ann"), bob(web, "bob");
    ASSERT_TRUE(ann.join(cluster.port(0)));
    ASSERT_TRUE(bob.join(cluster.port(0)));
    ann.search();
    bob.search();
    bob.found();
    ann.found();
    ann.ready();
    bob.ready();
    ann.room->waitForMessage("game_ready");
    ASSERT_EQ(ann.gold(web), kStartGold - 20);

    cluster.kill(0);
    auto& redis = fixtures::LocalRedis::shared();
    redis.kill();
    redis.start();
    const auto restarted = std::chrono::steady_clock::now();
    while (!settled(ann.battleId) && std::chrono::steady_clock::now() < restarted + 30s)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(settled(ann.battleId));
    for (Player* p : {&ann, &bob}) {
        ASSERT_TRUE(p->join(front.port())) << p->name;
        EXPECT_EQ(p->cancelledBeforeStatus(), std::vector<std::string>{ann.battleId}) << p->name;
        ASSERT_TRUE(p->join(front.port())) << p->name;
        EXPECT_TRUE(p->cancelledBeforeStatus().empty()) << p->name;
        EXPECT_EQ(p->gold(web), kStartGold) << p->name;
    }
}

// A node killed inside a paying request's transaction, or right after its commit, before the
// reply: the game sends the request again with its Idempotency-Key, and through the one address
// it reaches another node, which pays it once (or answers the reply kept with the change).
TEST_F(NodeKilled, AtAPayingRequestsCommitItsRepeatOnAnotherNodeIsPaidOnce) {
    const struct {
        std::string_view point;
        const char* player;
    } cases[] = {{kill_points::kPayingChangeMade, "eve"},
                 {kill_points::kPayingChangeCommitted, "fay"}};
    for (const auto& [point, player] : cases) {
        SCOPED_TRACE(std::string(point));
        cluster.node(0).stop(SIGTERM);  // a no-op after the first case's kill
        cluster.node(0).options().extraArgs.push_back("--kill-at");
        cluster.node(0).options().extraArgs.push_back(std::string(point));
        ASSERT_TRUE(cluster.start(0)) << cluster.missing();
        fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)});
        HttpClient web(front.baseUrl());
        const Player eve(HttpClient(cluster.baseUrl(1)), player);
        const std::string body = R"({"shopItemId":"gold-free","withAds":true})";
        const std::vector<std::string> key = {"Idempotency-Key: video-1"};
        EXPECT_EQ(web.post("/api/player/shop/buy", body, eve.token, key).httpStatus, 0);
        const int status = cluster.node(0).stop(0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const auto again = web.post("/api/player/shop/buy", body, eve.token, key);
        EXPECT_EQ(again.status(), 200) << again.body;
        EXPECT_NE(front.lastNode(), 0);
        EXPECT_EQ(web.post("/api/player/shop/buy", body, eve.token, key).body, again.body);
        EXPECT_EQ(eve.gold(web), kStartGold + 100);
        cluster.node(0).options().extraArgs.resize(cluster.node(0).options().extraArgs.size() - 2);
    }
}

}  // namespace
}  // namespace server::online
