#pragma once
// The game server inside quorvi-server: the "mainRoom" of the room protocol on the WebSocket
// path, matchmaking, and every battle, decided on the server. Game state is spread over game
// threads: each battle lives on one of them together with both of its players' sessions and
// connections, so that nothing on a tap's way is locked. The threads share only which of them
// holds each account and session, and the matchmaker, under one mutex that rare events take
// (joins, searches, pairings, session ends). Each thread makes its storage calls on a worker of
// its own, whose answers come back to it.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/game/game_cluster.h"
#include "server/game/game_store.h"

namespace server::online {

class GameServer {
public:
    struct Settings {
        bool maintenance = false;
        std::chrono::steady_clock::duration botRivalAfter = std::chrono::seconds(10);
        std::chrono::steady_clock::duration searchExpiry = std::chrono::seconds(60);
        std::chrono::steady_clock::duration sessionGrace = std::chrono::seconds(30);
        std::chrono::steady_clock::duration joinDeadline = std::chrono::seconds(10);
        // Keep-alive: a ping after this long without anything received, and the connection
        // dropped after deadAfter (both checked once a second).
        std::chrono::steady_clock::duration pingAfter = std::chrono::seconds(10);
        std::chrono::steady_clock::duration deadAfter = std::chrono::seconds(20);
        std::uint32_t seed = 0;  // 0: a random seed
        int battleSeconds = 30;  // the battle clock; shorter only for tests
        // Game threads; 0: one per CPU this process may run on (its CPU affinity).
        int threads = 1;
        // A node of a cluster: homes and the search queue shared with the other nodes. None:
        // this process pairs its own players.
        std::shared_ptr<GameCluster> cluster;
        // How long a waiter whose ticket another node took is held for its second player.
        std::chrono::steady_clock::duration reservationWait = std::chrono::seconds(10);
        // How often a game thread with connections reads what came for all of them and writes
        // what that made (Shard::run), so that neither a tap nor a reader wakes it in between;
        // 0: at once, as each frame arrives.
        std::chrono::steady_clock::duration sendWindow = std::chrono::milliseconds(1);
    };

    struct Stats {
        std::size_t connections = 0;
        std::size_t sessions = 0;
        std::size_t searching = 0;
        std::size_t battles = 0;
        std::uint64_t battlesFinished = 0;
        // Since start: searches entered, pairings made, battles started, and battle rows a run
        // before this one left open that this start settled.
        std::uint64_t searches = 0;
        std::uint64_t pairings = 0;
        std::uint64_t battlesStarted = 0;
        std::uint64_t battlesSettled = 0;
        // In a cluster: players sent to another node, pairings with a player who searched on
        // another node (counted by the node that sent the second player), and calls to the
        // shared store that failed.
        std::uint64_t redirects = 0;
        std::uint64_t crossNodePairings = 0;
        std::uint64_t clusterFailures = 0;
    };

    explicit GameServer(GameStore& store);
    GameServer(GameStore& store, Settings settings);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Takes over a connection whose HTTP upgrade request for the WebSocket path has been read.
    // May be called from any thread.
    void adopt(boost::asio::ip::tcp::socket socket,
               boost::beast::http::request<boost::beast::http::string_body> request);

    // Listens by itself for WebSocket upgrades on "/ws", for runs without the web API.
    // Returns the bound port (pass 0 to let the system choose).
    unsigned short listen(const std::string& address, unsigned short port);

    void setMaintenance(bool on);
    // The cluster's shared store came back without its keys (restarted empty): the homes held
    // here and the searches waiting here are put back, and those searches may pair at once.
    // Any thread.
    void restoreClusterState();
    Stats stats() const;
    // Connections handed over and not yet closed, up to date at once (stats() lags a tick);
    // any thread.
    std::size_t openConnections() const;
    // The game threads running.
    std::size_t threads() const;
    // The first half of a stop that loses no battle: from now on searches are refused and
    // nobody is paired (the searches waiting are told so); running battles, and those being
    // made, go on to their result. Any thread.
    void drain();
    // No battle is running or being made any more (after drain(), the moment to stop).
    bool drained() const;
    // Closes every connection with 1001 and stops the game threads; also done by the destructor.
    // A battle still running is left open in the store, for the next start to settle.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server::online
