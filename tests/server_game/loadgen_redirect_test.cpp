// loadgen's players against a node that sends them on: they follow the redirect to the real
// game server and keep playing there, or count an error for one they must not follow; and on
// two nodes of a cluster, where the second searcher is sent to the waiter's node with its
// search carried over.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <memory>
#include <thread>

#include "../server/test_server.h"
#include "server/app/game_server_host.h"
#include "tests/fixtures/room_server/scripted_room_server.h"
#include "tests/server/cluster_game_node.h"
#include "tools/loadgen/load_player.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

struct Played {
    std::uint64_t redirects = 0;
    std::uint64_t errors = 0;
    int joined = 0;
    std::size_t echoes = 0;
};

struct Entry {
    int port;
    std::string token;
};

// The players start, each at its port, and play until all tapped in a battle a while (or the
// time is up).
Played playThrough(const std::vector<Entry>& entries) {
    loadgen::Totals totals;
    loadgen::Lane lane;
    for (const auto& e : entries) {
        const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"),
                                         static_cast<unsigned short>(e.port));
        auto player = std::make_shared<loadgen::LoadPlayer>(lane, at, asio::ip::address{},
                                                            "127.0.0.1", e.token, totals);
        lane.add(player);
        asio::post(lane.context(), [player] { player->start(); });
    }
    auto guard = asio::make_work_guard(lane.context());
    lane.startClock();
    std::thread runner([&] { lane.context().run(); });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && totals.errors == 0 &&
           totals.inBattle < static_cast<int>(entries.size()))
        std::this_thread::sleep_for(20ms);
    if (totals.inBattle == static_cast<int>(entries.size())) std::this_thread::sleep_for(1500ms);
    asio::post(lane.context(), [&] { lane.finish(); });
    guard.reset();
    std::this_thread::sleep_for(200ms);
    lane.context().stop();
    runner.join();
    return Played{totals.redirects, totals.errors, totals.joined, lane.echoMicros.size()};
}

class LoadgenRedirect : public ::testing::Test {
protected:
    LoadgenRedirect() : web_(setup()) {
        tokens_ = {web_.registerPlayer("lg_ann"), web_.registerPlayer("lg_bob")};
    }
    server::testing::TestServer::Setup setup() {
        server::testing::TestServer::Setup s;
        s.beforeStart = [this](ServerApp& app) { host_ = std::make_unique<GameServerHost>(app); };
        return s;
    }
    std::vector<Entry> at(const fixtures::ScriptedRoomServer& first) const {
        std::vector<Entry> entries;
        for (const auto& token : tokens_)
            entries.push_back({first.port(), token});
        return entries;
    }
    std::string gameUrl() { return "ws://127.0.0.1:" + std::to_string(web_.app().port()) + "/ws"; }

    std::unique_ptr<GameServerHost> host_;
    server::testing::TestServer web_;
    std::vector<std::string> tokens_;
};

TEST_F(LoadgenRedirect, PlayersFollowARedirectAndPlayOnThere) {
    fixtures::ScriptedRoomServer first;
    first.redirectJoinsTo(gameUrl());
    const Played run = playThrough(at(first));
    EXPECT_EQ(run.errors, 0u);
    EXPECT_EQ(run.redirects, 2u);
    EXPECT_EQ(run.joined, 2);
    EXPECT_GT(run.echoes, 0u);  // taps came back from the node they were sent to
    EXPECT_EQ(first.connections(), 2);
}

TEST_F(LoadgenRedirect, ARedirectToAnotherHostOrALoopIsAnError) {
    for (const bool loop : {false, true}) {
        fixtures::ScriptedRoomServer first;
        first.redirectJoinsTo(loop ? first.url()
                                   : "ws://localhost:" + std::to_string(web_.app().port()) + "/ws");
        const Played run = playThrough(at(first));
        EXPECT_EQ(run.errors, 2u) << loop;
        EXPECT_EQ(run.joined, 0) << loop;
        EXPECT_EQ(run.redirects, loop ? 6u : 0u) << loop;
    }
}

// Players who start on two nodes meet on the waiter's node: the second follows its redirect
// there, does not search again (its search moved with it) and plays on.
TEST(LoadgenOnTwoNodes, TheSecondSearcherFollowsItsSearchToTheWaitersNode) {
    QUORVI_NEED_POSTGRES();
    QUORVI_NEED_REDIS();
    fixtures::LocalRedis::shared().flush();
    const std::string store = fixtures::LocalPostgres::shared().freshDatabase();
    auto a = server::testing::ClusterGameNode::start(store, "node-a");
    auto b = server::testing::ClusterGameNode::start(store, "node-b");
    const Played run = playThrough({{a->port, a->web->registerPlayer("lgn_ann")},
                                    {b->port, b->web->registerPlayer("lgn_bob")}});
    EXPECT_EQ(run.errors, 0u);
    EXPECT_EQ(run.redirects, 1u);
    EXPECT_EQ(run.joined, 2);
    EXPECT_GT(run.echoes, 0u);
    EXPECT_EQ(a->game().stats().battlesStarted + b->game().stats().battlesStarted, 1u);
}

}  // namespace
}  // namespace server::online
