/*
 * Speaks the room protocol over one WebSocket, with the socket work split from the waiting. After
 * the blocking connect and handshake in the constructor, reads and writes run as handlers on the
 * client's io_context thread, and callers reach them by posting. Decoded frames pass to the test
 * through a queue guarded by a mutex, and a condition variable wakes the waits on a new frame and
 * on close. A wait that looks for a frame takes the ones before it off the queue for good, so a
 * test must await frames in the order in which they come.
 */
#include "protocol_client.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <future>

#include "platform/room/value/value_codec.h"

namespace server::game::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;
using platform::Value;
using platform::ValueMap;

ProtocolClient::ProtocolClient(unsigned short port) : ws_(ioc_) {
    beast::get_lowest_layer(ws_).connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
    ws_.handshake("127.0.0.1", "/ws");
    ws_.binary(true);
    ws_.read_message_max(1 << 20);
    // The first read is queued before the thread starts, since run() returns at once when the
    // context has no work.
    read();
    thread_ = std::thread([this] { ioc_.run(); });
}

ProtocolClient::~ProtocolClient() {
    // Closing the socket ends the pending read, and with no new read queued run() returns; without
    // the drop the join could wait on a quiet connection forever.
    drop();
    if (thread_.joinable()) thread_.join();
}

void ProtocolClient::read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
        if (ec) {
            std::lock_guard lock(mutex_);
            closed_ = true;
            closeCode_ = ws_.reason().code;
            arrived_.notify_all();
            return;
        }
        std::optional<Value> v = platform::decodeValue(beast::buffers_to_string(buffer_.data()));
        // async_read appends to the buffer, so the bytes of this frame must go before the next
        // read.
        buffer_.consume(buffer_.size());
        if (v && v->asMap()) {
            std::lock_guard lock(mutex_);
            frames_.push_back(*v->asMap());
            arrived_.notify_all();
        } else {
            ADD_FAILURE() << "the server sent a frame that is not a map";
        }
        read();
    });
}

void ProtocolClient::write() {
    // Beast allows one write at a time on a stream, so a frame queued during a write waits for
    // that write's handler.
    if (writing_ || outgoing_.empty()) return;
    writing_ = true;
    // Text or binary is a setting of the stream, so it is set anew for each frame.
    ws_.binary(outgoing_.front().second);
    ws_.async_write(boost::asio::buffer(outgoing_.front().first),
                    [this](beast::error_code, std::size_t) {
                        writing_ = false;
                        // The write uses the string in the queue itself, which must therefore stay
                        // until this handler runs.
                        outgoing_.pop_front();
                        write();
                    });
}

void ProtocolClient::sendRaw(const std::string& bytes, bool binary) {
    // Sent from the socket's own thread, in order; waits until the frame is queued.
    std::promise<void> queued;
    boost::asio::post(ioc_, [this, bytes, binary, &queued] {
        outgoing_.emplace_back(bytes, binary);
        write();
        queued.set_value();
    });
    queued.get_future().wait_for(patience);
}

void ProtocolClient::sendFrame(const Value& frame) {
    sendRaw(platform::encodeValue(frame));
}

void ProtocolClient::join(const std::string& token) {
    sendFrame(
        ValueMap{{"op", "join"}, {"room", "mainRoom"}, {"options", ValueMap{{"token", token}}}});
}

void ProtocolClient::rejoin(const std::string& sessionId, const std::string& token) {
    sendFrame(ValueMap{{"op", "rejoin"},
                       {"room", "mainRoom"},
                       {"sessionId", sessionId},
                       {"options", ValueMap{{"token", token}}}});
}

void ProtocolClient::message(const ValueMap& message) {
    sendFrame(ValueMap{{"op", "msg"}, {"message", message}});
}

void ProtocolClient::message(const std::string& type, ValueMap data) {
    message(ValueMap{{"type", type}, {"data", std::move(data)}});
}

std::optional<ValueMap> ProtocolClient::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return !frames_.empty() || closed_; });
    // Frames that came before the close are still handed out; none is returned only once the queue
    // is empty.
    if (frames_.empty()) return std::nullopt;
    ValueMap f = std::move(frames_.front());
    frames_.pop_front();
    return f;
}

ValueMap ProtocolClient::waitFor(const std::function<bool(const ValueMap&)>& match,
                                 std::chrono::milliseconds timeout) {
    // One deadline covers all skipped frames: with 20 s given and a frame skipped at 15 s, the
    // next wait gets 5 s.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::optional<ValueMap> f = next(left);
        if (!f) break;
        if (match(*f)) return *f;
    }
    ADD_FAILURE() << "the awaited frame did not come";
    return {};
}

ValueMap ProtocolClient::waitForMessage(const std::string& type,
                                        std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const ValueMap& f) {
            const ValueMap* m = messageOf(f);
            return m && m->stringAt("type") && *m->stringAt("type") == type;
        },
        timeout);
}

ValueMap ProtocolClient::waitForOp(const std::string& op, std::chrono::milliseconds timeout) {
    return waitFor([&](const ValueMap& f) { return f.stringAt("op") && *f.stringAt("op") == op; },
                   timeout);
}

std::string ProtocolClient::joinAndWait(const std::string& token) {
    join(token);
    ValueMap joined = waitForOp("joined");
    const std::string* id = joined.stringAt("sessionId");
    return id ? *id : std::string();
}

int ProtocolClient::waitForClose(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return closed_; });
    // 0 also stands for a connection that ended without a close frame.
    return closed_ ? closeCode_ : 0;
}

void ProtocolClient::drop() {
    // Posted because the socket belongs to the io_context thread. The call does not wait for the
    // close; the failed read then sets closed_ and wakes the waits.
    boost::asio::post(ioc_, [this] {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    });
}

const ValueMap* messageOf(const ValueMap& frame) {
    const std::string* op = frame.stringAt("op");
    if (!op || *op != "msg") return nullptr;
    return frame.mapAt("message");
}

const ValueMap* dataOf(const ValueMap& frame) {
    const ValueMap* m = messageOf(frame);
    return m ? m->mapAt("data") : nullptr;
}

}  // namespace server::game::testing
