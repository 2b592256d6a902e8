// Two whole game clients (online_runner, a process each) start on two different game-server
// nodes of one cluster (one PostgreSQL database, one Redis) and play one online match: the
// second to search is sent to the waiter's node by a redirect its room client follows, and
// both see the same result, each paid once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/online_match/runner_process.h"
#include "tests/server/cluster_game_node.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(TwoNodes, TwoClientsOnTwoNodesPlayOneMatchAndArePaidOnce) {
    QUORVI_NEED_POSTGRES();
    QUORVI_NEED_REDIS();
    fixtures::LocalRedis::shared().flush();
    const std::string store = fixtures::LocalPostgres::shared().freshDatabase();
    auto a = server::testing::ClusterGameNode::start(store, "node-a");
    auto b = server::testing::ClusterGameNode::start(store, "node-b");
    const fs::path dir = a->web->dir() / "clients";

    fixtures::RunnerProcess ann(dir, "ann", a->api(), a->ws(), {});
    fixtures::RunnerProcess bob(dir, "bob", b->api(), b->ws(), {});
    const int annExit = ann.wait(std::chrono::seconds(170));
    const int bobExit = bob.wait(std::chrono::seconds(20));
    const json ra = ann.report();
    const json rb = bob.report();
    ASSERT_EQ(annExit, 0) << "ann's log:\n" << ann.log() << "\nbob's log:\n" << bob.log();
    ASSERT_EQ(bobExit, 0) << "bob's log:\n" << bob.log() << "\nann's log:\n" << ann.log();
    SCOPED_TRACE("ann: " + ra.dump() + "\nbob: " + rb.dump());

    // One of them was sent on, and the battle ran on one node.
    const auto sa = a->game().stats();
    const auto sb = b->game().stats();
    EXPECT_EQ(sa.redirects + sb.redirects, 1u);
    EXPECT_EQ(sa.battlesStarted + sb.battlesStarted, 1u);

    EXPECT_EQ(ra["foundRival"], "bob");
    EXPECT_EQ(rb["foundRival"], "ann");
    const bool annWon = ra["playerFlag"], bobWon = rb["playerFlag"];
    EXPECT_FALSE(annWon && bobWon);
    EXPECT_EQ(annWon, bool(rb["rivalFlag"]));
    EXPECT_EQ(bobWon, bool(ra["rivalFlag"]));
    EXPECT_EQ(double(ra["finalRope"]), -double(rb["finalRope"]));
    // Each stored profile is the database's, read through the player's own node, and the gold
    // earned is the reward less the entry fee: charged once, paid once.
    for (const json* r : {&ra, &rb}) {
        EXPECT_EQ((*r)["stored"], (*r)["server"]);
        const int earned = std::stoi(std::string((*r)["earnedCoin"]));
        EXPECT_EQ(earned, int((*r)["server"]["coin"]) - int((*r)["coinBefore"]));
        const bool won = (*r)["playerFlag"], lost = (*r)["rivalFlag"];
        EXPECT_EQ(earned, (won ? 60 : lost ? 10 : 30) - 20);
    }
}

}  // namespace
