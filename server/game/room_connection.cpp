#include "server/game/room_connection.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/room/value/value_codec.h"
#include "server/game/game_messages.h"

namespace server::online {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace std::chrono_literals;

namespace {
constexpr std::size_t maxFrameBytes = 65536;
// A client that stops reading must not make the server hold its messages without end.
constexpr std::size_t maxQueuedFrames = 4096;
// Frames a client may send per second, with a burst; beyond it frames are ignored. Taps have
// their own, tighter limit inside the battle.
constexpr double framesPerSecond = 60;
constexpr double frameBurst = 120;
}  // namespace

RoomConnection::RoomConnection(boost::asio::ip::tcp::socket socket, Callbacks& callbacks,
                               std::uint64_t id)
    : ws_(std::move(socket)),
      joinTimer_(ws_.get_executor()),
      callbacks_(callbacks),
      id_(id),
      frameTokens_(frameBurst),
      frameRefilled_(std::chrono::steady_clock::now()),
      lastHeard_(frameRefilled_) {}

void RoomConnection::start(beast::http::request<beast::http::string_body> request,
                           std::chrono::steady_clock::duration joinDeadline) {
    beast::error_code ignored;
    ws_.next_layer().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = 10s;
    // Silence is watched by keepAlive() instead.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.control_callback([this](websocket::frame_type, beast::string_view) {
        lastHeard_ = std::chrono::steady_clock::now();
    });
    ws_.read_message_max(maxFrameBytes);
    ws_.binary(true);
    ws_.auto_fragment(false);
    auto self = shared_from_this();
    ws_.async_accept(request, [self, joinDeadline](beast::error_code ec) {
        if (ec) {
            self->finish();
            return;
        }
        self->state_ = State::Open;
        self->lastHeard_ = std::chrono::steady_clock::now();
        self->joinTimer_.expires_after(joinDeadline);
        self->joinTimer_.async_wait([weak = std::weak_ptr(self)](beast::error_code ec) {
            auto conn = weak.lock();
            if (ec || !conn || !conn->sessionId.empty() || conn->joining) return;
            conn->close(static_cast<std::uint16_t>(websocket::close_code::policy_error));
        });
        self->read();
        self->write();
    });
}

void RoomConnection::cancelJoinDeadline() {
    joinTimer_.cancel();
}

void RoomConnection::holdFrames() {
    held_ = true;
}

void RoomConnection::resumeFrames() {
    if (!held_) return;
    held_ = false;
    if (!reading_ && (state_ == State::Open || state_ == State::Closing)) read();
}

void RoomConnection::keepAlive(std::chrono::steady_clock::time_point now,
                               std::chrono::steady_clock::duration pingAfter,
                               std::chrono::steady_clock::duration deadAfter) {
    if (state_ != State::Open) return;
    const auto silent = now - lastHeard_;
    if (silent >= deadAfter) {
        // Posted: the owner is walking its connections, and a drop ends in its close callback.
        boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->drop(); });
    } else if (silent >= pingAfter && !pinging_) {
        pinging_ = true;
        ws_.async_ping({}, [self = shared_from_this()](beast::error_code ec) {
            self->pinging_ = false;
            if (ec) self->drop();
        });
    }
}

void RoomConnection::read() {
    reading_ = true;
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->onRead(ec, n);
    });
}

bool RoomConnection::allowFrame(std::chrono::steady_clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - frameRefilled_).count();
    frameRefilled_ = now;
    frameTokens_ = std::min(frameBurst, frameTokens_ + elapsed * framesPerSecond);
    if (frameTokens_ < 1) return false;
    frameTokens_ -= 1;
    return true;
}

void RoomConnection::onRead(beast::error_code ec, std::size_t) {
    reading_ = false;
    lastHeard_ = std::chrono::steady_clock::now();
    if (ec) {
        // Beast itself answers an oversized frame with close code 1009.
        finish();
        return;
    }
    if (state_ != State::Open) {
        buffer_.consume(buffer_.size());
        read();
        return;
    }
    if (!ws_.got_binary()) {
        buffer_.consume(buffer_.size());
        close(static_cast<std::uint16_t>(websocket::close_code::unknown_data));  // 1003
        return;
    }
    const auto data = buffer_.data();
    std::string_view bytes(static_cast<const char*>(data.data()), data.size());
    std::optional<platform::Value> value = platform::decodeValue(bytes);
    buffer_.consume(buffer_.size());
    const platform::ValueMap* map = value ? value->asMap() : nullptr;
    if (!map || !map->stringAt("op")) {
        send(messages::errorFrame(4000, "malformed frame"));
        close(static_cast<std::uint16_t>(websocket::close_code::bad_payload));  // 1007
        return;
    }
    if (allowFrame(lastHeard_)) {
        platform::ValueMap frame = std::move(*const_cast<platform::ValueMap*>(map));
        callbacks_.frame(*this, std::move(frame));
    } else if (callbacks_.overLimit) {
        callbacks_.overLimit(*this, *map);
    }
    if (!held_ && (state_ == State::Open || state_ == State::Closing)) read();
}

void RoomConnection::send(std::string frame) {
    if (state_ == State::Closed || closeCode_ != 0) return;
    if (queue_.size() >= maxQueuedFrames) {
        drop();
        return;
    }
    queue_.push_back(std::move(frame));
    write();
}

void RoomConnection::write() {
    if (writing_ || state_ == State::Accepting || state_ == State::Closed) return;
    if (queue_.empty()) {
        if (closeCode_ != 0 && state_ == State::Open) {
            state_ = State::Closing;
            writing_ = true;
            ws_.async_close(websocket::close_reason(closeCode_),
                            [self = shared_from_this()](beast::error_code) {
                                self->writing_ = false;
                                self->drop();
                            });
        }
        return;
    }
    writing_ = true;
    ws_.async_write(boost::asio::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->writing_ = false;
                        if (ec) {
                            self->drop();
                            return;
                        }
                        self->queue_.pop_front();
                        self->write();
                    });
}

void RoomConnection::close(std::uint16_t code) {
    if (closeCode_ != 0 || state_ == State::Closed) return;
    closeCode_ = code;
    if (state_ == State::Accepting) {
        drop();
        return;
    }
    write();
}

void RoomConnection::drop() {
    if (state_ == State::Closed) return;
    beast::error_code ignored;
    ws_.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    ws_.next_layer().close(ignored);
    finish();
}

void RoomConnection::finish() {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    joinTimer_.cancel();
    queue_.clear();
    if (callbacks_.closed) callbacks_.closed(*this);
}

}  // namespace server::online
