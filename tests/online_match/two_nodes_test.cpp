// Two whole game clients (online_runner, a process each) start on two different game-server
// nodes of one cluster (one PostgreSQL database, one Redis) and play one online match: the
// second to search is sent to the waiter's node by a redirect its room client follows, and
// both see the same result, each paid once.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/app/game_server_host.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/online_match/runner_process.h"
#include "tests/server/test_server.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A loopback port free a moment ago: a node names its own address as its room URL before it
// listens (no proxy in front to give it a path of its own).
unsigned short freePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

struct Node {
    std::unique_ptr<server::online::GameServerHost> host;
    std::unique_ptr<server::testing::TestServer> web;
    unsigned short port = 0;
    std::string api() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
    std::string ws() const { return "ws://127.0.0.1:" + std::to_string(port) + "/ws"; }
};

std::unique_ptr<Node> startNode(const std::string& store, const std::string& name) {
    auto n = std::make_unique<Node>();
    n->port = freePort();
    server::testing::TestServer::Setup setup;
    setup.store = store;
    setup.redis = fixtures::LocalRedis::shared().address();
    setup.redisPassword = fixtures::LocalRedis::shared().password();
    setup.nodeName = name;
    setup.port = n->port;
    setup.roomUrl = n->ws();
    setup.beforeStart = [n = n.get()](server::ServerApp& app) {
        server::online::GameServer::Settings s;
        s.botRivalAfter = {};  // the two searchers always meet
        n->host = std::make_unique<server::online::GameServerHost>(app, s);
    };
    n->web = std::make_unique<server::testing::TestServer>(setup);
    return n;
}

TEST(TwoNodes, TwoClientsOnTwoNodesPlayOneMatchAndArePaidOnce) {
    QUORVI_NEED_POSTGRES();
    QUORVI_NEED_REDIS();
    fixtures::LocalRedis::shared().flush();
    const std::string store = fixtures::LocalPostgres::shared().freshDatabase();
    auto a = startNode(store, "node-a");
    auto b = startNode(store, "node-b");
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
    const auto sa = a->host->gameServer().stats();
    const auto sb = b->host->gameServer().stats();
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
