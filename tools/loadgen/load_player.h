#pragma once
// One simulated player of the load generator: a WebSocket to the game server that joins the
// main room, searches, readies, taps eight times a second through the battle and searches
// again, until told to stop. It measures how long each of its taps takes to come back as a
// rope move in its own direction. A server's redirect (to a path or a port of the same host)
// is followed as the game follows it: a fresh join there, the search carried over by the
// servers, not searched again.
//
// The WebSocket is spoken directly on the socket (a masked frame out, a read that takes every
// frame that has come): the generator has to drive many more players than one server core
// holds, so its own cost per frame must stay well below the server's.

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/value/value.h"

namespace loadgen {

using Clock = std::chrono::steady_clock;

// Counters shared by every player of one process.
struct Totals {
    std::atomic<std::uint64_t> battles{0};  // battles finished, counted once per battle
    std::atomic<std::uint64_t> errors{0};
    std::atomic<int> inBattle{0};
    std::atomic<int> joined{0};               // players that reached the main room at least once
    std::atomic<std::uint64_t> redirects{0};  // redirects followed
    std::atomic<bool> searching{true};        // false: no new searches
};

class LoadPlayer;

// One thread's share of the players: its context, one clock for all their taps and their
// keep-alive, and what they measured (kept per thread, so that no counter is shared).
class Lane {
public:
    Lane();
    boost::asio::io_context& context() { return ioc_; }
    void add(std::shared_ptr<LoadPlayer> player);
    void startClock();
    // From the lane's own thread, at the end of the run.
    void finish();

    // The player taps about once a tap interval from now and then every interval, for as
    // long as tapDue(serial) says yes.
    void tapEvery(LoadPlayer* player, std::uint32_t serial);

    std::vector<std::uint32_t> echoMicros;
    std::uint64_t messages = 0;  // room frames sent and received
    // How late each turn of the tap clock ran: a busy thread shows here before it shows in
    // the echoes, which tells the generator's own delay from the server's.
    std::vector<std::uint32_t> clockLateMicros;

private:
    // 5 ms slots of a wheel that turns once a tap interval.
    static constexpr int slots = 25;
    static constexpr std::chrono::milliseconds slotLength{5};
    struct Due {
        LoadPlayer* player;
        std::uint32_t serial;
    };
    void tick();

    boost::asio::io_context ioc_;
    boost::asio::steady_timer timer_;
    Clock::time_point next_;
    int slot_ = 0;
    int ticks_ = 0;
    std::array<std::vector<Due>, slots> wheel_;
    std::vector<std::shared_ptr<LoadPlayer>> players_;
};

class LoadPlayer : public std::enable_shared_from_this<LoadPlayer> {
public:
    // `source`: the local address to connect from (unspecified: the system's choice).
    LoadPlayer(Lane& lane, boost::asio::ip::tcp::endpoint server, boost::asio::ip::address source,
               std::string host, std::string token, Totals& totals);

    void start();
    // At the end of the run: one that never reached the room counts as an error.
    void finish();
    void stop();
    bool tapDue(std::uint32_t serial);
    // Once a second: pings a quiet server, gives up on a silent one.
    void keepAlive(Clock::time_point now);

private:
    void fail(const char* what);
    void connect();
    void redirect(const platform::ValueMap& frame);
    void reconnect();
    void upgrade();
    void read();
    bool takeHandshake();
    bool takeFrames(Clock::time_point now);
    void onMessage(std::string_view bytes, Clock::time_point now);
    void onFrame(const platform::ValueMap& frame, Clock::time_point now);
    void onRoomMessage(const platform::ValueMap& message, Clock::time_point now);
    void queueFrame(std::uint8_t opcode, std::string_view payload, std::string& out) const;
    void message(const platform::ValueMap& message);
    void flush();
    void search();

    Lane& lane_;
    Totals& totals_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::ip::tcp::endpoint server_;
    boost::asio::ip::address source_;
    std::string host_;
    std::string path_ = "/ws";
    std::string token_;
    std::array<std::uint8_t, 4> mask_{};

    std::vector<char> in_;
    std::size_t inUsed_ = 0;
    std::string fragments_;  // a message sent in several frames, so far
    std::string pending_;    // frames waiting for the write in flight
    std::string writing_;
    bool inFlight_ = false;

    Clock::time_point started_{};
    Clock::time_point connectedAt_{};
    Clock::time_point lastHeard_{};
    bool connected_ = false;
    bool upgraded_ = false;
    bool joined_ = false;
    bool pinged_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    // Handlers of a connection a redirect left behind see another number and do nothing.
    std::uint32_t connection_ = 0;
    bool redirectRead_ = false;  // a redirect frame read: the connection is left after it
    bool moving_ = false;        // a redirect followed and its join not answered yet
    int redirectsInARow_ = 0;

    std::string battleId_;
    std::string playerId_;
    int team_ = 0;
    bool running_ = false;
    std::uint32_t serial_ = 0;  // which battle the tap clock's entries belong to
    std::string tapFrame_;      // the same tap, masked and framed once per battle
    double lastRope_ = 0;
    std::deque<Clock::time_point> pendingTaps_;
};

}  // namespace loadgen
