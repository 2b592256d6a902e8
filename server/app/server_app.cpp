#include "server/app/server_app.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

#include "server/api/web_api.h"
#include "server/cluster/redis_client.h"
#include "server/cluster/redis_rate_counter.h"
#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/service/account_service.h"
#include "server/service/invitation_limits.h"
#include "server/service/player_service.h"
#include "server/site/web_site.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"

namespace server {

struct ServerApp::Parts {
    std::unique_ptr<Store> store;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<PlayerService> players;
    std::shared_ptr<InvitationLimits> invitations;
    Router router;
    std::unique_ptr<HttpServer> http;
};

std::string defaultDatabasePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/quorvi/quorvi-server.db";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/quorvi/quorvi-server.db";
    }
    return "quorvi-server.db";
}

ServerApp::ServerApp(Options options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {
    initCredentials();
    if (!options_.clock) options_.clock = systemClock();
    if (isPostgresAddress(options_.store)) {
        parts_->store = std::make_unique<PostgresStore>(options_.store);
    } else {
        if (!options_.store.empty()) options_.dbPath = options_.store;
        if (options_.dbPath.empty()) options_.dbPath = defaultDatabasePath();
        parts_->store = std::make_unique<SqliteStore>(options_.dbPath);
    }
    RateCounterFactory counters;
    if (!options_.redis.empty())
        counters = redisRateCounters(std::make_shared<RedisClient>(options_.redis));
    parts_->accounts =
        std::make_unique<AccountService>(*parts_->store, options_.clock, options_.hashCost,
                                         options_.registrationsPerAddress, counters);
    parts_->invitations = std::make_shared<InvitationLimits>(options_.clock, counters);
    parts_->players = std::make_unique<PlayerService>(
        *parts_->store, options_.clock,
        PlayerService::Options{options_.maintenance, options_.minVersion});
    HttpServer::Options http;
    http.host = options_.host;
    http.port = options_.port;
    http.threads = options_.threads;
    http.maxConnections = options_.maxConnections;
    http.trustedProxies = options_.trustedProxies;
    parts_->http = std::make_unique<HttpServer>(http, parts_->router);
}

ServerApp::~ServerApp() {
    // The listener goes first: nothing may reach the store once it closes. The store goes
    // next, so that its thread telling of deleted tokens stops before the accounts go.
    parts_->http.reset();
    parts_->store.reset();
}

uint16_t ServerApp::start() {
    addWebApiRoutes(parts_->router, *parts_->accounts, *parts_->players, *parts_->store,
                    options_.clock);
    uint16_t port = parts_->http->start();
    std::string siteUrl = options_.siteUrl.empty() ? baseUrl() : options_.siteUrl;
    addWebSiteRoutes(parts_->router, *parts_->accounts, *parts_->players, siteUrl,
                     parts_->invitations);
    if (isPostgresAddress(options_.store)) {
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

}  // namespace server
