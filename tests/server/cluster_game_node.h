// A game-server node of a cluster in this process: a TestServer with the game server plugged
// in, on the test's PostgreSQL database and Redis (tests/fixtures/cluster_services), naming
// its own address as its room URL, since no proxy in front gives it a path of its own. The
// server's bot stays away, so that two searchers always meet.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "server/app/game_server_host.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/server/test_server.h"

namespace server::testing {

struct ClusterGameNode {
    std::unique_ptr<online::GameServerHost> host;
    std::unique_ptr<TestServer> web;
    unsigned short port = 0;

    std::string api() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
    std::string ws() const { return "ws://127.0.0.1:" + std::to_string(port) + "/ws"; }
    online::GameServer& game() { return host->gameServer(); }

    // A loopback port free a moment ago: the node names it before it listens.
    static unsigned short freePort() {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
        return a.local_endpoint().port();
    }

    static std::unique_ptr<ClusterGameNode> start(const std::string& store,
                                                  const std::string& name) {
        auto n = std::make_unique<ClusterGameNode>();
        n->port = freePort();
        TestServer::Setup setup;
        setup.store = store;
        setup.redis = fixtures::LocalRedis::shared().address();
        setup.redisPassword = fixtures::LocalRedis::shared().password();
        setup.nodeName = name;
        setup.port = n->port;
        setup.roomUrl = n->ws();
        setup.beforeStart = [n = n.get()](ServerApp& app) {
            online::GameServer::Settings s;
            s.botRivalAfter = {};
            n->host = std::make_unique<online::GameServerHost>(app, s);
        };
        n->web = std::make_unique<TestServer>(setup);
        return n;
    }
};

}  // namespace server::testing
