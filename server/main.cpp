// quorvi-server: the web API, the web site and the game server of Quorvi on one port.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "server/app/game_server_host.h"
#include "server/app/server_app.h"
#include "server/cluster/redis_client.h"
#include "server/game/online_rules.h"
#include "server/http/accept_failures.h"
#include "server/service/kill_points.h"

namespace {

// SIGINT and SIGTERM are taken by one thread with sigwait, so that stopping runs as ordinary
// code rather than inside a signal handler. They are blocked before any other thread starts,
// and every thread inherits that.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The stop that loses no battle: searches end and nobody is paired any more, while running
// battles go on to their result (at most about a minute: the start's grace, the clock and its
// freezes), then the caller stops the rest. A second signal, or the drain's time running out,
// stops at once; what is left open then is settled by the next start.
void drainGameServer(server::online::GameServer& game, const sigset_t& signals, double seconds,
                     const std::atomic<bool>& running) {
    game.drain();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const timespec poll{0, 100'000'000};
    while (!game.drained()) {
        if (!running) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            spdlog::warn("stopping with {} battles still running: the next start settles them",
                         game.stats().battles);
            return;
        }
        siginfo_t info;
        if (sigtimedwait(&signals, &info, &poll) > 0) {
            spdlog::warn(
                "signal {} again: stopping at once; the next start settles the battles "
                "still running",
                info.si_signo);
            return;
        }
    }
    spdlog::info("every battle has ended");
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerApp::Options options;
    std::string logLevel = "info";
    bool fastHash = false;
    double botAfter = 10;
    int gameThreads = 1;
    int sendWindowUs = 1000;
    double drainSeconds = 60;
    int battleSeconds = server::online::rules::battleSeconds;

    CLI::App cli{"quorvi-server: the Quorvi web API, web site and game server"};
    cli.add_option("--host", options.host, "Address to listen on")->capture_default_str();
    cli.add_option("--port", options.port, "Port to listen on; 0 picks a free one")
        ->capture_default_str();
    cli.add_option("--db", options.dbPath, "SQLite database file (created when missing)")
        ->default_str(server::defaultDatabasePath());
    cli.add_option("--store", options.store,
                   "postgresql://USER@HOST:PORT/DATABASE: a PostgreSQL database that several "
                   "servers share, in place of the SQLite file (password from ~/.pgpass or "
                   "PGPASSWORD)");
    cli.add_option("--node-name", options.nodeName,
                   "This node's name in the log, on /metrics and on /health (default: "
                   "HOSTNAME:PORT)");
    cli.add_option("--room-url", options.roomUrl,
                   "Where other nodes send the players whose game this node keeps: a path on the "
                   "address in front, or ws:// or wss:// with this node's own address (default: "
                   "/ws/NODE-NAME)")
        ->check([](const std::string& url) {
            const bool ok =
                url.starts_with("/") || url.starts_with("ws://") || url.starts_with("wss://");
            return ok ? std::string() : std::string("a path (/...) or a ws:// or wss:// URL");
        });
    cli.add_option("--redis", options.redis,
                   "redis://HOST:PORT: count the limits on logins and registrations there, "
                   "shared with every server that uses it");
    std::string redisPasswordFile;
    cli.add_option("--redis-password-file", redisPasswordFile,
                   "A file whose first line is Redis' password (default: $QUORVI_REDIS_PASSWORD, "
                   "else none)");
    cli.add_option("--trusted-proxy", options.trustedProxies,
                   "Address of a proxy in front (nginx) whose X-Real-IP header names the client; "
                   "may be given more than once");
    cli.add_option("--site-url", options.siteUrl,
                   "Address of the web site as players reach it (default: http://HOST:PORT)");
    cli.add_option("--play-dir", options.playDir,
                   "The browser build served at /play/ (default: build-web/site of the source "
                   "tree)");
    cli.add_option("--min-version", options.minVersion,
                   "Lowest game version that may play, X.Y.Z; older ones are asked to update");
    cli.add_flag("--maintenance", options.maintenance, "Report a maintenance break; no matches");
    cli.add_option("--threads", options.threads,
                   "Connection threads (0: the cores this process may run on, at most 4)")
        ->capture_default_str();
    cli.add_option("--max-connections", options.maxConnections,
                   "Open connections at which accepting pauses (0: the descriptor limit less a "
                   "reserve)")
        ->capture_default_str();
    cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")
        ->capture_default_str();
    cli.add_flag("--fast-password-hash", fastHash,
                 "Cheapest argon2id settings and no limit on new accounts per address, for load "
                 "tests that create many accounts");
    cli.add_option("--bot-after", botAfter,
                   "Seconds a lonely searcher waits before meeting the server's bot; 0 turns the "
                   "bot off (two players who search then always meet)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 3600.0));
    cli.add_option("--game-threads", gameThreads,
                   "Game threads, each with its share of the battles and their connections (0: "
                   "one per CPU this process may run on)")
        ->capture_default_str()
        ->check(CLI::Range(0, 256));
    cli.add_option("--send-window-us", sendWindowUs,
                   "How often a game thread reads what came for all of its connections and "
                   "writes what that made (0: at once, as each frame arrives)")
        ->capture_default_str()
        ->check(CLI::Range(0, 10000));
    cli.add_option("--drain-seconds", drainSeconds,
                   "On SIGTERM or SIGINT, how long running battles may take to finish before the "
                   "server stops (0: at once; the next start settles what is left)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 3600.0));
    cli.add_option("--battle-seconds", battleSeconds, "The battle clock; shorter only for tests")
        ->capture_default_str()
        ->check(CLI::Range(1, 300));
    std::string killAt;
    cli.add_option("--kill-at", killAt,
                   "Test hook: SIGKILL at the first request that reaches this point "
                   "(server/README.md)")
        ->group("");
    CLI11_PARSE(cli, argc, argv);
    server::kill_points::arm(killAt);

    // Standard output carries only the "listening on" line, for scripts that wait for it.
    // Every line names the node, so that the logs of a cluster's nodes can be read together.
    options.joinNodeRegistry = !options.nodeName.empty();
    if (options.nodeName.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        options.nodeName = std::string(host) + ":" + std::to_string(options.port);
    }
    spdlog::set_default_logger(spdlog::stderr_color_mt(options.nodeName));
    spdlog::set_level(spdlog::level::from_str(logLevel));
    try {
        if (!options.redis.empty())
            options.redisPassword = server::redisPassword(redisPasswordFile);
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    if (fastHash) {
        options.hashCost = server::HashCost::minimal;
        options.registrationsPerAddress = 0;
    }

    // Every connection is a descriptor: take all the system allows this process.
    const size_t descriptors = server::raiseDescriptorLimit();
    spdlog::debug("descriptor limit {}", descriptors);

    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        server::ServerApp app(options);
        // The game server registers its WebSocket handler here, before start().
        server::online::GameServer::Settings game;
        game.botRivalAfter = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(botAfter));
        game.threads = gameThreads;
        game.sendWindow = std::chrono::microseconds(sendWindowUs);
        game.battleSeconds = battleSeconds;
        server::online::GameServerHost gameServer(app, game);
        uint16_t port = app.start();
        std::cout << "listening on http://" << options.host << ":" << port << std::endl;

        std::atomic<bool> running{true};
        std::thread signalWaiter([&app, &gameServer, &running, signals, drainSeconds] {
            int received = 0;
            sigwait(&signals, &received);
            if (!running) return;
            spdlog::info("signal {}: stopping", received);
            drainGameServer(gameServer.gameServer(), signals, drainSeconds, running);
            app.stop();
        });
        app.run();
        // run() also returns when the pool stops for another reason; wake the waiter then.
        running = false;
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
        spdlog::info("stopped");
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    return 0;
}
