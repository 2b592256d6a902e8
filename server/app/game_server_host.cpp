/*
 * Joins a game server to an assembled app. It hands upgraded WebSocket sockets to the game server,
 * tells the listener how many connections that server holds, passes the listener's stop on to it
 * and puts its figures on the metrics page. The game server reads and writes through a store made
 * from the app's own services. News of a fresh cluster state goes through a shared Hook, which can
 * outlive the host and is emptied when the host goes.
 */
#include "server/app/game_server_host.h"

#include <mutex>

#include "server/app/server_app.h"
#include "server/cluster/redis_game_cluster.h"
#include "server/http/http_server.h"
#include "server/http/metrics.h"
#include "server/service/player_service.h"

namespace server::online {

// What the app's threads reach of the host, for as long as it lives.
struct GameServerHost::Hook {
    std::mutex mutex;
    // Guarded by `mutex`; null before the host is built and again once it goes, and a call that
    // finds it null does nothing.
    GameServer* server = nullptr;
};

namespace {
GameServer::Settings withApp(GameServer::Settings s, ServerApp& app) {
    // Either side can switch maintenance on and neither can undo the other: settings at true with
    // the app at false stay true.
    s.maintenance = s.maintenance || app.players().maintenance();
    // A named node with a Redis pairs with the other nodes.
    if (!s.cluster) {
        // Reached only when the caller gave no cluster of its own. Without the node registry
        // clusterRedis() is null and s.cluster stays empty.
        if (auto redis = app.clusterRedis())
            s.cluster = std::make_shared<RedisGameCluster>(
                std::move(redis), app.nodeName(),
                [&app](const std::string& node) { app.takeOverNode(node); });
    }
    return s;
}
}  // namespace

GameServerHost::GameServerHost(ServerApp& app) : GameServerHost(app, GameServer::Settings{}) {}

// Members are built in the order the class declares them: server_ needs store_ ready, and is
// destroyed before it.
GameServerHost::GameServerHost(ServerApp& app, GameServer::Settings settings)
    : hook_(std::make_shared<Hook>()),
      store_(app.accounts(), app.players()),
      server_(store_, withApp(settings, app)) {
    hook_->server = &server_;
    // The lambda holds its own share of the Hook, so the mutex is still there after the host is
    // gone. The lock is kept through restoreClusterState(), which makes the destructor wait for a
    // call under way.
    app.setNodeFreshHandler([hook = hook_] {
        std::lock_guard lock(hook->mutex);
        if (hook->server) hook->server->restoreClusterState();
    });
    app.http().setWebSocketHandler(
        [this](boost::asio::ip::tcp::socket socket, WebSocketUpgrade request) {
            server_.adopt(std::move(socket), std::move(request));
        });
    app.http().setOtherConnections([this] { return server_.openConnections(); });
    app.http().setStopHandler([this] { server_.stop(); });
    // The game server's figures lag its tick (25 ms) at most.
    auto& page = app.metrics();
    page.gauge("quorvi_game_connections", "WebSocket connections of the game server",
               [this] { return static_cast<double>(server_.stats().connections); });
    page.gauge("quorvi_game_sessions", "Players joined to the main room",
               [this] { return static_cast<double>(server_.stats().sessions); });
    page.gauge("quorvi_game_searching", "Players searching for a rival",
               [this] { return static_cast<double>(server_.stats().searching); });
    page.gauge("quorvi_game_battles", "Battles running",
               [this] { return static_cast<double>(server_.stats().battles); });
    page.counter("quorvi_game_battles_finished_total", "Battles finished since the start",
                 [this] { return static_cast<double>(server_.stats().battlesFinished); });
    page.counter("quorvi_game_searches_total", "Searches entered since the start",
                 [this] { return static_cast<double>(server_.stats().searches); });
    page.counter("quorvi_game_pairings_total", "Pairings made since the start",
                 [this] { return static_cast<double>(server_.stats().pairings); });
    page.counter("quorvi_game_battles_started_total", "Battles started since the start",
                 [this] { return static_cast<double>(server_.stats().battlesStarted); });
    page.counter("quorvi_game_redirects_total",
                 "Players sent to the node that keeps their game (redirects) since the start",
                 [this] { return static_cast<double>(server_.stats().redirects); });
    page.counter("quorvi_game_cross_node_pairings_total",
                 "Players of this node paired with a player waiting on another node",
                 [this] { return static_cast<double>(server_.stats().crossNodePairings); });
    page.counter("quorvi_game_cluster_failures_total",
                 "Calls of the game server to the cluster's Redis that failed",
                 [this] { return static_cast<double>(server_.stats().clusterFailures); });
    page.counter("quorvi_game_battles_settled_total",
                 "Battle rows left open by the last run and settled at this start",
                 [this] { return static_cast<double>(server_.stats().battlesSettled); });
}

// This body runs before the members are destroyed, so server_ is still whole while the lock is
// awaited.
GameServerHost::~GameServerHost() {
    std::lock_guard lock(hook_->mutex);
    hook_->server = nullptr;
}

}  // namespace server::online
