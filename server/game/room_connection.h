#pragma once
// One client's WebSocket on the game server: reads binary frames, decodes each into a room
// value, queues writes so that they leave in order, and enforces the protocol's transport
// rules (binary only, frame size, keep-alive, the first join's deadline). What a frame means is
// the owner's business; every callback runs on the game thread.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/room/value/value.h"

namespace server::online {

class RoomConnection : public std::enable_shared_from_this<RoomConnection> {
public:
    struct Callbacks {
        std::function<void(RoomConnection&, platform::ValueMap&&)> frame;
        // A well-formed frame beyond the frame rate, which is not handed to `frame`.
        std::function<void(RoomConnection&, const platform::ValueMap&)> overLimit;
        std::function<void(RoomConnection&)> closed;
    };

    RoomConnection(boost::asio::ip::tcp::socket socket, Callbacks& callbacks, std::uint64_t id);

    void start(boost::beast::http::request<boost::beast::http::string_body> request,
               std::chrono::steady_clock::duration joinDeadline);
    void send(std::string frame);
    // Sends what is queued, then closes with the given code.
    void close(std::uint16_t code);
    // Drops the connection without a closing handshake.
    void drop();
    void cancelJoinDeadline();
    // Holds the frames that follow until resumeFrames(), so that a frame whose answer comes
    // later (a join waits for the store) is still answered before the frames sent after it.
    void holdFrames();
    void resumeFrames();
    // Keep-alive, called about once a second by the owner for every connection: a ping after
    // `pingAfter` without anything received, the connection dropped after `deadAfter`. One
    // sweep over all connections costs less than the stream's own idle timer, which is
    // re-armed at every read.
    void keepAlive(std::chrono::steady_clock::time_point now,
                   std::chrono::steady_clock::duration pingAfter,
                   std::chrono::steady_clock::duration deadAfter);

    std::uint64_t id() const { return id_; }
    bool open() const { return state_ == State::Open; }

    // Game state bound to the connection.
    std::string sessionId;
    bool joining = false;
    std::chrono::steady_clock::time_point lastOverLimitNotice{};

private:
    enum class State { Accepting, Open, Closing, Closed };

    void read();
    void onRead(boost::beast::error_code ec, std::size_t bytes);
    void write();
    void finish();
    bool allowFrame(std::chrono::steady_clock::time_point now);

    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
    boost::beast::flat_buffer buffer_;
    boost::asio::steady_timer joinTimer_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool reading_ = false;
    bool held_ = false;
    std::uint16_t closeCode_ = 0;
    State state_ = State::Accepting;
    Callbacks& callbacks_;
    std::uint64_t id_;
    double frameTokens_;
    std::chrono::steady_clock::time_point frameRefilled_;
    std::chrono::steady_clock::time_point lastHeard_;
    bool pinging_ = false;
};

}  // namespace server::online
