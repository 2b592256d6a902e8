/*
 * Builds the server from its options and keeps its parts alive in the right order. The constructor
 * opens the store, wraps it for timing, tries Redis and makes the services and the listener.
 * Handlers and further figures are added between that and start(), which installs routes, binds
 * the port and, on a cluster node, begins the heartbeat; run() then serves until stop(). The
 * account and player services share the one timed store, so its figures cover the transactions of
 * both.
 */
#include "server/app/server_app.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>

#include "server/api/web_api.h"
#include "server/app/timed_store.h"
#include "server/cluster/node_registry.h"
#include "server/cluster/redis_client.h"
#include "server/cluster/redis_rate_counter.h"
#include "server/http/http_server.h"
#include "server/http/metrics.h"
#include "server/http/router.h"
#include "server/service/account_service.h"
#include "server/service/invitation_limits.h"
#include "server/service/player_service.h"
#include "server/site/play_files.h"
#include "server/site/web_site.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"

namespace server {

// Members are destroyed in reverse order, so a part stands below what it refers to: the services
// below the store, the listener below its router.
struct ServerApp::Parts {
    std::unique_ptr<TimedStore> store;
    std::shared_ptr<RedisClient> redis;
    // Read without a lock, on the registry's thread or that of a takeOverNode() caller, so it must
    // be set before start().
    std::function<void(const std::string&)> nodeLost;
    // Set and cleared by the game server's host, which may go before the registry's thread.
    std::mutex nodeFreshMutex;
    std::function<void()> nodeFresh;
    // Null until start(), and it stays null without both a Redis and joinNodeRegistry.
    std::unique_ptr<NodeRegistry> nodes;
    MetricsPage metrics;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<PlayerService> players;
    std::shared_ptr<InvitationLimits> invitations;
    Router router;
    std::unique_ptr<HttpServer> http;
};

// An empty variable counts as unset. XDG_DATA_HOME=/data gives /data/quorvi/quorvi-server.db; with
// only HOME=/srv/q it is /srv/q/.local/share/quorvi/quorvi-server.db; with neither, the file lies
// in the working directory.
std::string defaultDatabasePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/quorvi/quorvi-server.db";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/quorvi/quorvi-server.db";
    }
    return "quorvi-server.db";
}

namespace {

// A wrong or missing Redis password stops the start with a clear word: the node would
// otherwise serve with each limit counted alone, and nobody would notice. A Redis that is not
// up yet is waited out like any later outage.
void checkRedisTakesUs(RedisClient& redis) {
    try {
        // An error reply comes from a Redis that is up and refuses, so it must end the start: the
        // runtime_error thrown for it matches neither handler below and leaves the function.
        const RedisReply pong = redis.command({"PING"});
        if (pong.type == RedisReply::Type::error) {
            throw std::runtime_error("Redis refused this node (" + pong.text +
                                     "): give its password in --redis-password-file or "
                                     "QUORVI_REDIS_PASSWORD");
        }
    } catch (const RedisRefusedPassword& e) {
        throw std::runtime_error(std::string(e.what()) +
                                 " (the one in --redis-password-file or QUORVI_REDIS_PASSWORD)");
    } catch (const RedisUnavailable& e) {
        spdlog::warn("{}: the limits count on this node alone until it answers", e.what());
    }
}

}  // namespace

ServerApp::ServerApp(Options options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {
    initCredentials();
    if (!options_.clock) options_.clock = systemClock();
    std::unique_ptr<Store> store;
    if (isPostgresAddress(options_.store)) {
        store = std::make_unique<PostgresStore>(options_.store);
    } else {
        // A store value that is not a Postgres address is taken as the SQLite path and wins over
        // dbPath: store "a.db" with dbPath "b.db" opens a.db. The result is written back to
        // options_, so that start() logs the path really opened.
        if (!options_.store.empty()) options_.dbPath = options_.store;
        if (options_.dbPath.empty()) options_.dbPath = defaultDatabasePath();
        store = std::make_unique<SqliteStore>(options_.dbPath);
    }
    parts_->store = std::make_unique<TimedStore>(std::move(store));
    // Stays empty without a Redis address; the account service and the invitation limits both get
    // it either way.
    RateCounterFactory counters;
    if (!options_.redis.empty()) {
        parts_->redis = std::make_shared<RedisClient>(options_.redis, options_.redisPassword);
        checkRedisTakesUs(*parts_->redis);
        counters = redisRateCounters(parts_->redis);
    }
    parts_->accounts =
        std::make_unique<AccountService>(*parts_->store, options_.clock, options_.hashCost,
                                         options_.registrationsPerAddress, counters);
    parts_->invitations = std::make_shared<InvitationLimits>(options_.clock, counters);
    // The node name is passed on only when the node joins the registry. A server that merely has a
    // name for its log and pages gives an empty one here.
    parts_->players = std::make_unique<PlayerService>(
        *parts_->store, options_.clock,
        PlayerService::Options{options_.maintenance, options_.minVersion,
                               options_.joinNodeRegistry ? options_.nodeName : std::string()});
    if (isPostgresAddress(options_.store) && !options_.joinNodeRegistry) {
        spdlog::warn(
            "no --node-name: this server settles every battle left open without a node at its "
            "start, so several servers on one database need a name each");
    }
    HttpServer::Options http;
    http.host = options_.host;
    http.port = options_.port;
    http.threads = options_.threads;
    http.maxConnections = options_.maxConnections;
    http.trustedProxies = options_.trustedProxies;
    // The router is still empty here; start() fills it. Making the listener this early lets the
    // game server set its handlers through http() before the port is bound.
    parts_->http = std::make_unique<HttpServer>(http, parts_->router);
}

ServerApp::~ServerApp() {
    // The listener goes first: nothing may reach the store once it closes. The store goes
    // next, so that its thread telling of deleted tokens stops before the accounts go.
    parts_->http.reset();
    // Joins the registry's thread, which may be settling a dead node's battles through the player
    // service and so still needs the store.
    parts_->nodes.reset();
    parts_->store.reset();
}

// GET /health: 200 while the node can serve (its store answers), 503 otherwise, for the proxy
// in front and the operator's checks. Redis away only degrades (the limits count alone).
void ServerApp::addOperatorRoutes() {
    Parts* parts = parts_.get();
    const std::string node = options_.nodeName;
    parts->router.add("GET", "/health", [parts, node](const HttpRequest&, const PathParams&) {
        nlohmann::ordered_json j;
        j["node"] = node;
        bool storeUp = true;
        try {
            // The lookup's result is dropped: only an exception marks the store as down. The call
            // goes through the timed store, so each health check also counts as a read on the
            // metrics page.
            parts->store->read([](StoreTx& tx) { tx.token(""); });
        } catch (const std::exception&) {
            storeUp = false;
        }
        j["store"] = storeUp ? "up" : "down";
        if (parts->redis) {
            bool redisUp = false;
            try {
                redisUp = parts->redis->command({"PING"}).type == RedisReply::Type::status;
            } catch (const RedisUnavailable&) {
            }
            j["redis"] = redisUp ? "up" : "down";
        }
        HttpResponse r;
        // The store alone decides the code: with the store up and Redis down the reply is 200 with
        // "redis" at "down". A node without Redis has no such field.
        r.status = storeUp ? 200 : 503;
        r.body = j.dump();
        return r;
    });
    parts->metrics.section([node](std::string& out) {
        out +=
            "# HELP quorvi_node_info The node behind these figures\n"
            "# TYPE quorvi_node_info gauge\nquorvi_node_info{node=\"" +
            labelValue(node) + "\"} 1\n";
    });
    parts->metrics.section([parts](std::string& out) {
        parts->http->writeMetrics(out);
        parts->store->writeMetrics(out);
    });
    parts->router.add("GET", "/metrics", [parts](const HttpRequest&, const PathParams&) {
        HttpResponse r;
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = parts->metrics.render();
        return r;
    });
}

uint16_t ServerApp::start() {
    addOperatorRoutes();
    addWebApiRoutes(parts_->router, *parts_->accounts, *parts_->players, *parts_->store,
                    options_.clock);
    uint16_t port = parts_->http->start();
    if (parts_->redis && options_.joinNodeRegistry) {
        NodeRegistry::Options registry;
        registry.url = roomUrl();
        // The handler runs with nodeFreshMutex held, so it must not call setNodeFreshHandler()
        // itself: that would lock the same mutex twice.
        registry.onFresh = [parts = parts_.get()] {
            std::lock_guard lock(parts->nodeFreshMutex);
            if (parts->nodeFresh) parts->nodeFresh();
        };
        // The registry starts its thread in its constructor and its first beat already calls
        // onFresh, so the handlers must be in place by now.
        parts_->nodes = std::make_unique<NodeRegistry>(
            parts_->redis, options_.nodeName,
            [parts = parts_.get()](const std::string& node) {
                // A handler replaces the settling below altogether. If either one throws, the
                // registry leaves the dead node listed, and a node tries again once the claim has
                // expired.
                if (parts->nodeLost) return parts->nodeLost(node);
                // By the rule for battles that could not finish, as the node's own next start
                // would; its players are told at their next join.
                const auto settled = parts->players->settleOpenOnlineBattles(node);
                spdlog::info("node {}: {} open battle rows settled", node, settled.size());
            },
            registry);
    }
    std::string siteUrl = options_.siteUrl.empty() ? baseUrl() : options_.siteUrl;
    addWebSiteRoutes(parts_->router, *parts_->accounts, *parts_->players, siteUrl,
                     parts_->invitations);
    addPlayRoutes(parts_->router, options_.playDir.empty() ? std::string(QUORVI_DEFAULT_PLAY_DIR)
                                                           : options_.playDir);
    if (isPostgresAddress(options_.store)) {
        // The address may carry the database password, which must not reach the log.
        spdlog::info("database {}", withoutPassword(options_.store));
    } else {
        spdlog::info("database {}", options_.dbPath);
    }
    return port;
}

void ServerApp::run() {
    parts_->http->run();
}

void ServerApp::stop() {
    parts_->http->stop();
}

uint16_t ServerApp::port() const {
    return parts_->http->port();
}

std::string ServerApp::baseUrl() const {
    return "http://" + options_.host + ":" + std::to_string(port());
}

HttpServer& ServerApp::http() {
    return *parts_->http;
}
Store& ServerApp::store() {
    return *parts_->store;
}
AccountService& ServerApp::accounts() {
    return *parts_->accounts;
}
PlayerService& ServerApp::players() {
    return *parts_->players;
}
MetricsPage& ServerApp::metrics() {
    return parts_->metrics;
}
void ServerApp::setNodeLostHandler(std::function<void(const std::string&)> handler) {
    parts_->nodeLost = std::move(handler);
}
// Does nothing while there is no registry, thus before start() too.
void ServerApp::takeOverNode(const std::string& node) {
    if (parts_->nodes) parts_->nodes->takeOver(node);
}
void ServerApp::setNodeFreshHandler(std::function<void()> handler) {
    std::lock_guard lock(parts_->nodeFreshMutex);
    parts_->nodeFresh = std::move(handler);
}
// Null for a server that uses Redis only to share its limits, so having a Redis address does not
// by itself make it a cluster node.
std::shared_ptr<RedisClient> ServerApp::clusterRedis() const {
    return options_.joinNodeRegistry ? parts_->redis : nullptr;
}
// A node named "a" with no roomUrl set gives "/ws/a".
std::string ServerApp::roomUrl() const {
    return options_.roomUrl.empty() ? "/ws/" + options_.nodeName : options_.roomUrl;
}

}  // namespace server
