#pragma once
// quorvi-server assembled: the store, the services, the web API and site routes, and the
// listener. Tests start one in-process on port 0; main() starts one from the command line.
// The game server plugs in before start(): http().setWebSocketHandler(...), using store()
// and players() for what it reads and writes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/rules/game_rules.h"
#include "server/service/clock.h"
#include "server/service/credentials.h"

namespace server {

class HttpServer;
class Router;
class Store;
class AccountService;
class PlayerService;
class MetricsPage;

class ServerApp {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 8080;
        std::string dbPath;  // empty: defaultDatabasePath()
        // A postgresql:// address: the database that several servers share, in place of the
        // SQLite file.
        std::string store;
        // A redis://HOST:PORT address: the limits on logins and registrations are counted
        // there, shared by every server that uses it.
        std::string redis;
        // Its password (requirepass); empty: none. Read from a file or the environment by
        // main(), never taken from the command line.
        std::string redisPassword;
        // Addresses of the proxies in front (nginx): a request from one of them is counted by
        // the client address that the proxy names in X-Real-IP.
        std::vector<std::string> trustedProxies;
        // The node's name in the log and on the metrics and health pages.
        std::string nodeName;
        // With a Redis: keep a heartbeat there under nodeName, and take over nodes that went
        // quiet (setNodeLostHandler). Only for names that stay the same across restarts.
        bool joinNodeRegistry = false;
        // Where other nodes send the game sessions this node keeps: a path on the address in
        // front ("/ws/NODE", the default) or ws:// / wss:// with this node's own address.
        std::string roomUrl;
        std::string siteUrl;  // empty: http://HOST:PORT once bound
        // The browser build served under /play/ (scripts/web's build-web/site); empty: that
        // folder of the source tree this server was built from.
        std::string playDir;
        std::string minVersion;
        bool maintenance = false;
        int threads = 0;
        size_t maxConnections = 0;  // see HttpServer::Options
        HashCost hashCost = HashCost::interactive;
        // New accounts per client address and hour; 0 lifts the limit (load tests).
        int registrationsPerAddress = rules::kRegistrationsPerAddress;
        Clock clock;  // empty: the system clock
    };

    explicit ServerApp(Options options);
    ~ServerApp();

    // Binds the port and installs the routes; returns the port. Throws std::runtime_error.
    uint16_t start();
    // Serves until stop(); the calling thread joins the pool.
    void run();
    // Thread-safe; run() returns once requests in flight are answered.
    void stop();

    uint16_t port() const;
    std::string baseUrl() const;  // http://HOST:PORT

    HttpServer& http();
    Store& store();
    AccountService& accounts();
    PlayerService& players();
    // GET /metrics: parts of the server add their figures here before start().
    MetricsPage& metrics();
    // Told, on a thread of its own, the name of a node of the cluster that died, once across
    // the cluster; settles what it left. Set before start().
    void setNodeLostHandler(std::function<void(const std::string& node)> handler);
    // Told, on the registry's thread, when Redis lost this node's keys (restarted empty) and
    // at the node's first heartbeat. Set before start(); an empty handler clears it, after
    // any call under way has returned.
    void setNodeFreshHandler(std::function<void()> handler);
    // Settles a dead node of the cluster by the registry's claim-once path now (blocks; any
    // thread): when another node settles it, waits until that is done.
    void takeOverNode(const std::string& node);
    // The Redis client, when a node of a cluster (--redis and --node-name); else empty.
    std::shared_ptr<class RedisClient> clusterRedis() const;
    const std::string& nodeName() const { return options_.nodeName; }
    // The room URL this node's heartbeat names.
    std::string roomUrl() const;

private:
    void addOperatorRoutes();
    struct Parts;
    Options options_;
    std::unique_ptr<Parts> parts_;
};

// $XDG_DATA_HOME/quorvi/quorvi-server.db, else ~/.local/share/quorvi/quorvi-server.db.
std::string defaultDatabasePath();

}  // namespace server
