// PostgreSQL stopped outright and started again under running quorvi-server nodes, as the
// game's players meet it: a join or a search while it is away is refused with the server's
// clear word (never as a bad token, which a game gives up on), a battle that ends meanwhile
// gets its result once the database is back, paid once, and the nodes serve again by
// themselves. The web API's side of this (503, /health) is proved in web_api_nodes_test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/cluster/scripted_player.h"
#include "tests/fixtures/cluster_nodes/cluster_nodes.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
using platform::ValueMap;
using server::testing::HttpClient;
using testing::dataOf;
using testing::opOf;
using testing::ProtocolClient;
using testing::typeOf;
using Player = testing::ScriptedPlayer;

constexpr int kStartGold = 250;
constexpr std::string_view kAway = "The server cannot reach its database. Try again shortly";

// Whether a room message of this type came within `window`.
bool heard(ProtocolClient& room, const std::string& type, std::chrono::milliseconds window) {
    const auto until = std::chrono::steady_clock::now() + window;
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
        const auto f =
            room.next(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
        if (f && typeOf(*f) && *typeOf(*f) == type) return true;
    }
    return false;
}

TEST(DatabaseAway, TheRoomRefusesClearlyTheBattleEndsPaidOnceAndTheNodeRecoversByItself) {
    // Battles short enough to end while the database is away.
    fixtures::ClusterNodes cluster(
        {.nodes = 2, .extraArgs = {"--bot-after", "0", "--battle-seconds", "2"}});
    if (cluster.skipped()) GTEST_SKIP() << cluster.missing();
    ASSERT_TRUE(cluster.missing().empty()) << cluster.missing();
    HttpClient web(cluster.baseUrl(0));
    Player ann(web, "ann"), bob(web, "bob"), dan(web, "dan");
    // Cat's token was made on the other node: node-1 has never seen it, so its join must ask
    // the database.
    Player cat(HttpClient(cluster.baseUrl(1)), "cat");
    for (Player* p : {&ann, &bob, &dan})
        ASSERT_EQ(opOf(p->joinAt(cluster.port(0))), "joined") << p->name;
    ann.search();
    bob.search();
    ann.found();
    bob.found();
    for (Player* p : {&ann, &bob})
        p->room->message("game_ready", ValueMap{{"battleId", ann.battleId}});
    ann.room->waitForMessage("game_ready");

    auto& postgres = fixtures::LocalPostgres::shared();
    postgres.kill();
    const ValueMap refusedJoin = cat.joinAt(cluster.port(0));
    EXPECT_EQ(opOf(refusedJoin), "error");
    EXPECT_EQ(refusedJoin.intAt("code"), 4500);
    EXPECT_EQ(refusedJoin.stringAt("message") ? *refusedJoin.stringAt("message") : "", kAway);
    dan.search();
    const ValueMap refusedSearch = dan.searchAnswer();
    ASSERT_TRUE(dataOf(refusedSearch));
    EXPECT_EQ(dataOf(refusedSearch)->byteAt("founded"), std::uint8_t{5});
    EXPECT_EQ(*dataOf(refusedSearch)->stringAt("message"), kAway);
    // The clock runs out meanwhile; the result waits for the database instead of being shown
    // with gold that was never paid.
    EXPECT_FALSE(heard(*ann.room, "match_finished", 4s));

    postgres.start();
    int net[2] = {0, 0};
    for (Player* p : {&ann, &bob}) {
        const ValueMap f = p->room->waitForMessage("match_finished", 20s);
        ASSERT_TRUE(dataOf(f)) << p->name;
        EXPECT_EQ(dataOf(f)->byteAt("status"), std::uint8_t{0});
        net[p == &bob] = std::stoi(*dataOf(f)->stringAt("earnedCoin"));
    }
    EXPECT_EQ(ann.gold(web), kStartGold + net[0]);
    EXPECT_EQ(bob.gold(web), kStartGold + net[1]);
    // Tried again while the database was away, and logged once.
    const std::string log = cluster.log(0);
    const std::string waits = "battle " + ann.battleId + ": the result waits for the database";
    EXPECT_NE(log.find(waits), std::string::npos) << log;
    EXPECT_EQ(log.find(waits), log.rfind(waits)) << log;
    // Either a win and a loss, or a draw, each net of the entry: the result was paid.
    EXPECT_EQ(net[0] + net[1], net[0] == net[1] ? 2 * (30 - 20) : (60 - 20) + (10 - 20));

    // Served again without a restart: the join and the search that were refused now work.
    ASSERT_TRUE(cluster.waitForHealth(0));
    ValueMap joined;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < until;) {
        joined = cat.joinAt(cluster.port(0));
        if (opOf(joined) == "joined") break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(opOf(joined), "joined");
    dan.search();
    const ValueMap searching = dan.searchAnswer(true);
    ASSERT_TRUE(dataOf(searching));
    EXPECT_EQ(dataOf(searching)->byteAt("founded"), std::uint8_t{0});
    EXPECT_EQ(dan.gold(web), kStartGold);

    // Nothing was left open: a restart of the node settles nothing and tells nobody.
    for (Player* p : {&ann, &bob, &cat, &dan})
        p->room.reset();
    cluster.node(0).stop(SIGTERM);
    ASSERT_TRUE(cluster.start(0)) << cluster.missing();
    EXPECT_EQ(cluster.log(0).find("settled after a restart"), std::string::npos) << cluster.log(0);
    EXPECT_EQ(ann.gold(web), kStartGold + net[0]);
    EXPECT_EQ(bob.gold(web), kStartGold + net[1]);
}

}  // namespace
}  // namespace server::online
