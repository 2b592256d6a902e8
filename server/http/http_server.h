#pragma once
// The one listening port of quorvi-server: HTTP/1.1 with keep-alive for the API and the pages,
// and WebSocket upgrades on "/ws" handed to a registered handler. A few threads run the
// connections, each connection on one thread from accept to close; routes marked slow run on a
// second pool. Requests over 64 KiB get 413.
//
// Status: plain HTTP only (no TLS); the local server listens on a loopback or LAN address.
// This header pulls in Asio; include it only where the server is assembled.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/http/websocket_handler.h"

namespace server {

class Router;
struct HttpServerImpl;

class HttpServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        uint16_t port = 8080;  // 0 picks a free port
        int threads = 0;       // 0: the cores the process may run on (its affinity), at most four
        int slowThreads = 2;
        // Open connections (HTTP, and those of setOtherConnections) at which accepting pauses
        // and HTTP connections idle for a second are closed to make room; 0: the descriptor
        // limit less a reserve (an eighth, at least 64) for the database and the like.
        size_t maxConnections = 0;
        // Peers whose X-Real-IP header names the client (the proxies in front); any other
        // peer is the client itself, whatever it sends.
        std::vector<std::string> trustedProxies;
    };

    HttpServer(Options options, const Router& router);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Set before start(). Without a handler, "/ws" answers 404. The handler runs on the
    // connection's thread, any of the listener's threads, and should return quickly (start its
    // own asynchronous work).
    void setWebSocketHandler(WebSocketHandler handler);

    // Connections the process holds elsewhere (the game server's WebSockets), counted against
    // the connection cap with the HTTP ones, so that they too leave descriptors for the store.
    // Called from the accept loop; set before start().
    void setOtherConnections(std::function<size_t()> count);

    // The requests and their latency by route, in Prometheus' text format; any thread.
    void writeMetrics(std::string& out) const;

    // Called once when stop() begins, before waiting for connections to finish: the place for
    // the game server to close its WebSockets. Set before start().
    void setStopHandler(std::function<void()> handler);

    // Binds and listens; throws std::runtime_error when the address cannot be bound.
    // Returns the port that accepts connections.
    uint16_t start();
    // Runs the connection threads until stop() has finished; the calling thread waits for them.
    void run();
    // Thread-safe and idempotent: stops accepting, lets requests in flight finish and closes
    // idle connections. Connections still busy after a grace period are cut.
    void stop();

    uint16_t port() const;
    const std::string& host() const;

private:
    std::unique_ptr<HttpServerImpl> impl_;
};

}  // namespace server
