// The native room transport: Boost.Beast on one network thread, TLS through OpenSSL.
#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/room/client/room_transport.h"

namespace platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// One background thread runs the sockets of every client, so that dropping a client never
// waits for its socket to wind down.
class NetworkThread {
public:
    // Built on first use, so the thread starts with the first session rather than at program load.
    // The language makes this initialization happen once even when several threads race to it.
    static NetworkThread& get() {
        static NetworkThread instance;
        return instance;
    }
    asio::io_context& io() { return io_; }

    // stop() makes run() return even while sockets still have pending work. The join must finish
    // before the members are destroyed, because the thread is still inside io_ until then.
    ~NetworkThread() {
        guard_.reset();
        io_.stop();
        if (thread_.joinable()) thread_.join();
    }

private:
    // The new thread uses io_ at once, so io_ and guard_ have to exist before it. Members are
    // initialized in declaration order, which is why thread_ is declared last.
    NetworkThread() : guard_(asio::make_work_guard(io_)), thread_([this] { run(); }) {}

    void run() {
        for (;;) {
            try {
                // Without guard_ this would return as soon as no operation was pending. It returns
                // normally only at shutdown; after an exception the loop enters it again, and Asio
                // needs no restart for that.
                io_.run();
                return;
            } catch (...) {
                // A handler must never take the network down with it; keep serving the rest.
            }
        }
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

}  // namespace

namespace {

// kTls picks the stream type at compile time, so both variants share one state machine: resolve,
// connect, optional TLS, WebSocket handshake, then reading and writing. The public calls only
// post, so the flags and the outbox are touched on the network thread alone and need no lock. Each
// pending handler holds a shared_ptr that keeps the session alive.
template <bool kTls>
class Session : public SessionBase, public std::enable_shared_from_this<Session<kTls>> {
    using Ws = std::conditional_t<kTls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                  websocket::stream<beast::tcp_stream>>;

public:
    Session(asio::io_context& io, RoomAddress address, RoomClientOptions options,
            std::shared_ptr<Inbox> inbox)
        : io_(io),
          address_(std::move(address)),
          options_(std::move(options)),
          inbox_(std::move(inbox)),
          tlsContext_(ssl::context::tls_client),
          resolver_(io),
          ws_(makeStream(io)) {}

    void start() override {
        asio::post(io_, [self = this->shared_from_this()] { self->resolve(); });
    }

    // Frames sent before the connection opens wait in outbox_, and opened() starts writing them.
    // Frames arriving after a close request are dropped.
    void send(std::string frame) override {
        asio::post(io_, [self = this->shared_from_this(), frame = std::move(frame)]() mutable {
            if (self->closeRequested_ || self->finished_) return;
            self->outbox_.push_back(std::move(frame));
            // Beast allows one outstanding write per stream. While writing_ is set, the running
            // write's handler picks up the new frame.
            if (self->open_ && !self->writing_) self->writeNext();
        });
    }

    void close() override {
        asio::post(io_, [self = this->shared_from_this()] { self->requestClose(); });
    }

private:
    Ws makeStream(asio::io_context& io) {
        if constexpr (kTls) {
            tlsContext_.set_default_verify_paths();
            boost::system::error_code ignored;
            // These roots are added to the system's default ones, not put in their place. A load
            // error is dropped here.
            if (!options_.caFile.empty()) tlsContext_.load_verify_file(options_.caFile, ignored);
            // OpenSSL copies the verify mode from the context when a connection object is made, so
            // this has to come before the stream is constructed below.
            tlsContext_.set_verify_mode(ssl::verify_peer);
            return Ws(io, tlsContext_);
        } else {
            return Ws(io);
        }
    }

    auto& lowest() { return beast::get_lowest_layer(ws_); }

    std::chrono::steady_clock::duration seconds(double s) const {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(s));
    }

    void resolve() {
        // If close() was posted before start(), requestClose() found no pending step to cancel, so
        // the close is reported here.
        if (closeRequested_) return finish(1000, {});
        resolver_.async_resolve(address_.host, address_.port,
                                [self = this->shared_from_this()](
                                    beast::error_code ec, tcp::resolver::results_type results) {
                                    // This test comes before the one on ec: a cancelled step
                                    // completes with an error, but a close the owner asked for
                                    // must end as a plain 1000. The later handshake steps keep the
                                    // same order.
                                    if (self->closeRequested_) return self->finish(1000, {});
                                    if (ec)
                                        return self->fail("could not resolve " +
                                                          self->address_.host + ": " +
                                                          ec.message());
                                    self->connectTcp(results);
                                });
    }

    void connectTcp(const tcp::resolver::results_type& results) {
        // One deadline spans both the TCP connect and the TLS handshake, since tlsHandshake() does
        // not renew it. With 10 seconds, a connect that takes 4 leaves 6 for TLS; the WebSocket
        // handshake then gets its own 10.
        lowest().expires_after(seconds(options_.handshakeTimeoutSeconds));
        lowest().async_connect(
            results, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (self->closeRequested_) return self->finish(1000, {});
                if (ec) return self->fail("could not connect: " + ec.message());
                if constexpr (kTls) {
                    self->tlsHandshake();
                } else {
                    self->wsHandshake();
                }
            });
    }

    void tlsHandshake() {
        if constexpr (kTls) {
            auto& stream = ws_.next_layer();
            // SNI, and the certificate must name the host we asked for.
            SSL_set_tlsext_host_name(stream.native_handle(), address_.host.c_str());
            // verify_peer alone accepts a valid chain issued for another host; this callback adds
            // the name check.
            stream.set_verify_callback(ssl::host_name_verification(address_.host));
            stream.async_handshake(
                ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code ec) {
                    if (self->closeRequested_) return self->finish(1000, {});
                    if (ec) return self->fail("TLS handshake failed: " + ec.message());
                    self->wsHandshake();
                });
        }
    }

    void wsHandshake() {
        // The WebSocket stream runs its own timers from here on. A deadline left on the TCP stream
        // would still expire and cut off a healthy connection.
        lowest().expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = seconds(options_.handshakeTimeoutSeconds);
        timeout.idle_timeout = seconds(options_.idleTimeoutSeconds);
        // Beast pings once half the idle timeout passes in silence, so a quiet but living peer is
        // not timed out: with 30 seconds, the ping goes out after 15.
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "quorvi-room-client");
        }));
        // A larger message makes the read fail with message_too_big, which onRead() reports as
        // 1009.
        ws_.read_message_max(kMaxFrameBytes);
        ws_.binary(true);
        ws_.async_handshake(
            address_.hostHeader(), address_.path,
            [self = this->shared_from_this()](beast::error_code ec) {
                if (self->closeRequested_) return self->finish(1000, {});
                if (ec) return self->fail("WebSocket handshake failed: " + ec.message());
                self->opened();
            });
    }

    void opened() {
        open_ = true;
        // Queued before the first read starts, so the owner sees the open ahead of any frame.
        queueOpen(*inbox_);
        readNext();
        if (!outbox_.empty() && !writing_) writeNext();
    }

    void readNext() {
        // Only one read is ever outstanding: onRead() starts the next after accepting a frame.
        // Beast also handles pings and close frames inside a read, so one must stay pending while
        // the connection is up.
        ws_.async_read(buffer_, [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (finished_) return;
        if (ec == websocket::error::closed) return finish(ws_.reason().code, {});
        // Closing locally can abort the pending read. The close handler reports that end, so this
        // one stays silent.
        if (closeRequested_ && (ec == asio::error::operation_aborted)) return;
        if (ec == websocket::error::message_too_big)
            return finish(
                1009, "frame from the server over " + std::to_string(kMaxFrameBytes) + " bytes");
        if (ec == beast::error::timeout) return fail("the server fell silent");
        if (ec) return fail("connection lost: " + ec.message());

        if (!ws_.got_binary()) return protocolClose(1003, "text message from the server");
        std::string bytes = beast::buffers_to_string(buffer_.data());
        // async_read appends to the buffer, so without this the next message would begin with the
        // bytes of this one.
        buffer_.consume(buffer_.size());
        if (auto refused = queueFrame(*inbox_, bytes)) return protocolClose(1007, *refused);
        readNext();
    }

    void writeNext() {
        writing_ = true;
        // The write refers to the string's own memory, so the frame stays at the front until the
        // handler runs. Appending to a deque does not move its existing elements, so send() may
        // queue more meanwhile.
        ws_.async_write(asio::buffer(outbox_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (self->finished_) return;
                            if (ec) return self->fail("could not send: " + ec.message());
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) return self->writeNext();
                            // A requested close waits until the outbox is empty. If two frames are
                            // queued when close() arrives, both are written before the close
                            // handshake starts.
                            if (self->closeRequested_)
                                self->closeHandshake(websocket::close_code::normal, {});
                        });
    }

    void requestClose() {
        if (closeRequested_ || finished_) return;
        closeRequested_ = true;
        if (!open_) {
            // Still connecting: abandon it; the pending step reports the close.
            resolver_.cancel();
            lowest().cancel();
            return;
        }
        // With a write in progress, its handler starts the handshake instead, after the queued
        // frames.
        if (!writing_) closeHandshake(websocket::close_code::normal, {});
    }

    // Unlike requestClose(), this does not wait for the outbox. Setting closeRequested_ makes
    // send() drop further frames.
    void protocolClose(int code, std::string why) {
        closeRequested_ = true;
        closeHandshake(static_cast<websocket::close_code>(code), std::move(why));
    }

    void closeHandshake(websocket::close_code code, std::string why) {
        if (closing_) return;
        closing_ = true;
        // Only the code goes to the server; the reason stays local and becomes the owner's error.
        // The handshake's own result is ignored, so the code asked for is reported even if the
        // peer never answers properly.
        ws_.async_close(
            code, [self = this->shared_from_this(), code, why = std::move(why)](beast::error_code) {
                self->finish(static_cast<int>(code), why);
            });
    }

    void fail(std::string why) { finish(kCloseAbnormal, std::move(why)); }

    // Exactly one end per session: an optional error, then the close.
    void finish(int code, std::string error) {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        beast::error_code ignored;
        // This aborts whatever is still pending. Those handlers run later and find finished_ set,
        // so they add nothing to the inbox.
        lowest().socket().close(ignored);
        if (!error.empty()) queueError(*inbox_, error);
        queueClose(*inbox_, code);
    }

    asio::io_context& io_;
    RoomAddress address_;
    RoomClientOptions options_;
    std::shared_ptr<Inbox> inbox_;
    // Must stay above ws_: makeStream() uses it and options_ while ws_ is being initialized.
    ssl::context tlsContext_;
    tcp::resolver resolver_;
    Ws ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool open_ = false;
    bool writing_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;
    bool finished_ = false;
};

}  // namespace

std::shared_ptr<SessionBase> makeRoomSession(const RoomAddress& address,
                                             const RoomClientOptions& options,
                                             std::shared_ptr<Inbox> inbox) {
    auto& io = NetworkThread::get().io();
    // The run-time flag becomes a compile-time type here. make_shared is required, as start(),
    // send() and close() call shared_from_this().
    if (address.tls) return std::make_shared<Session<true>>(io, address, options, std::move(inbox));
    return std::make_shared<Session<false>>(io, address, options, std::move(inbox));
}

}  // namespace platform
