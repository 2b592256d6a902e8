#pragma once
// A scripted room-protocol client for the game server's tests: a real WebSocket on 127.0.0.1
// speaking msgpack frames, with waits that give up after a generous timeout instead of hanging.
// Its socket runs on a thread of its own, so that it answers the server's pings like a real
// client even while the test waits on another player.

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/room/value/value.h"

namespace server::game::testing {

class ProtocolClient {
public:
    static constexpr auto patience = std::chrono::seconds(20);

    explicit ProtocolClient(unsigned short port);
    ~ProtocolClient();

    void sendRaw(const std::string& bytes, bool binary = true);
    void sendFrame(const platform::Value& frame);
    void join(const std::string& token);
    void rejoin(const std::string& sessionId, const std::string& token);
    void message(const platform::ValueMap& message);
    void message(const std::string& type, platform::ValueMap data);

    // The next frame, or none when nothing came within the timeout or the connection closed.
    std::optional<platform::ValueMap> next(std::chrono::milliseconds timeout = patience);
    // Skips frames until one matches; fails the test (and returns an empty map) otherwise.
    platform::ValueMap waitFor(const std::function<bool(const platform::ValueMap&)>& match,
                               std::chrono::milliseconds timeout = patience);
    // The next room message of the given type.
    platform::ValueMap waitForMessage(const std::string& type,
                                      std::chrono::milliseconds timeout = patience);
    platform::ValueMap waitForOp(const std::string& op,
                                 std::chrono::milliseconds timeout = patience);
    // Joins and waits for "joined"; returns the session id.
    std::string joinAndWait(const std::string& token);

    // Runs the socket until it is closed by the server; returns the close code (0 for none).
    int waitForClose(std::chrono::milliseconds timeout = patience);
    void drop();  // vanishes without a closing handshake

private:
    void read();
    void write();

    boost::asio::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::pair<std::string, bool>> outgoing_;  // game thread only
    bool writing_ = false;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<platform::ValueMap> frames_;
    bool closed_ = false;
    int closeCode_ = 0;
};

// The message map of a "msg" frame, or null.
const platform::ValueMap* messageOf(const platform::ValueMap& frame);
// The "data" of a "msg" frame's message, or null.
const platform::ValueMap* dataOf(const platform::ValueMap& frame);

}  // namespace server::game::testing
