#pragma once
// One simulated player of the load generator: a WebSocket to the game server that joins the
// main room, searches, readies, taps eight times a second through the battle and searches
// again, until told to stop. It measures how long each of its taps takes to come back as a
// rope move in its own direction.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/value/value.h"

namespace loadgen {

// Counters shared by every player of one run.
struct Totals {
    std::atomic<std::uint64_t> messages{0};  // room frames sent and received
    std::atomic<std::uint64_t> battles{0};   // battles finished, counted once per battle
    std::atomic<std::uint64_t> errors{0};
    std::atomic<int> inBattle{0};
    std::atomic<bool> searching{true};  // false: no new searches
};

class LoadPlayer : public std::enable_shared_from_this<LoadPlayer> {
public:
    LoadPlayer(boost::asio::io_context& ioc, boost::asio::ip::tcp::endpoint server,
               std::string host, std::string token, Totals& totals, std::vector<double>& echoMs);

    void start();
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    void fail(const char* what);
    void read();
    void onFrame(const platform::ValueMap& frame);
    void onMessage(const platform::ValueMap& message);
    void send(const platform::Value& frame);
    void message(const platform::ValueMap& message);
    void write();
    void search();
    void scheduleTap();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::asio::steady_timer tapTimer_;
    boost::asio::ip::tcp::endpoint server_;
    std::string host_;
    std::string token_;
    Totals& totals_;
    std::vector<double>& echoMs_;  // this thread's samples
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outgoing_;
    bool writing_ = false;
    bool stopped_ = false;

    std::string battleId_;
    std::string playerId_;
    int team_ = 0;
    bool running_ = false;
    double lastRope_ = 0;
    std::deque<Clock::time_point> pendingTaps_;
};

}  // namespace loadgen
