/*
 * Connects a game client to a room server over WebSocket and lets it join one room at a time. A
 * session owns the socket on a shared network thread; it decodes incoming frames and pushes
 * closures into an inbox. The owner calls pump() to run those closures against the main-side
 * state, which is where the handlers fire. Outgoing frames go the other way: they are encoded on
 * the caller's side and posted to the session. Connection state therefore changes for the owner
 * only as events are pumped, and a client connects once in its lifetime.
 */
#include "platform/room/client/room_client.h"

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
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/room/client/room_address.h"
#include "platform/room/value/value_codec.h"

namespace platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr std::size_t kMaxFrameBytes = 65536;
// Reported when the connection ends without a close handshake, and for an address that does not
// parse.
constexpr int kCloseAbnormal = 1006;

// One background thread runs the sockets of every client, so that dropping a client never
// waits for its socket to wind down.
class NetworkThread {
public:
    static NetworkThread& get() {
        // Built on first use, so the thread starts with the first connect() that has a valid
        // address.
        static NetworkThread instance;
        return instance;
    }
    asio::io_context& io() { return io_; }

    ~NetworkThread() {
        // Dropping the guard alone would leave run() waiting for open sockets; stop() makes it
        // return at once, so the join cannot hang on a quiet connection.
        guard_.reset();
        io_.stop();
        if (thread_.joinable()) thread_.join();
    }

private:
    NetworkThread() : guard_(asio::make_work_guard(io_)), thread_([this] { run(); }) {}

    void run() {
        for (;;) {
            try {
                // Returns only once the context is stopped or out of work, and the guard rules out
                // the latter. After a handler throws, run() may be called again without a restart.
                io_.run();
                return;
            } catch (...) {
                // A handler must never take the network down with it; keep serving the rest.
            }
        }
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    // Declared last on purpose: the thread starts in the constructor and uses io_ at once, and
    // without the guard already in place run() could return for lack of work.
    std::thread thread_;
};

}  // namespace

// Events travel from the network thread to the owner's pump as closures over the main-side
// state; the mutex guards only the hand-over.
struct Inbox {
    std::mutex mutex;
    std::vector<std::function<void(RoomClient::Core&)>> queue;

    void push(std::function<void(RoomClient::Core&)> f) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(f));
    }
    std::vector<std::function<void(RoomClient::Core&)>> take() {
        std::lock_guard lock(mutex);
        // Swaps the queue out under the lock, so handlers run without it and may cause new pushes
        // without a deadlock.
        return std::exchange(queue, {});
    }
};

// The socket side of a client; every member runs on the network thread, and the public
// calls only post work there.
struct SessionBase {
    virtual ~SessionBase() = default;
    virtual void start() = 0;
    virtual void send(std::string frame) = 0;
    virtual void close() = 0;
};

// Main-side state of one room. The flags record its progress: readyDelivered and joinSent each go
// up once and stay up, while joined follows the server's frames and falls again on leaving or
// closing.
struct Room::Impl {
    // Weak because the core holds the room strongly; a strong pointer back would keep both alive
    // for good.
    std::weak_ptr<RoomClient::Core> client;
    std::string name;
    ValueMap options;
    bool rejoin = false;
    std::string rejoinSessionId;

    std::string sessionId;
    bool joined = false;
    bool connectRequested = false;
    bool joinSent = false;
    bool readyDelivered = false;
    ValueMap state;

    std::function<void()> onReady;
    std::function<void()> onJoined;
    std::function<void(int, const std::string&)> onError;
    std::function<void(const ValueMap&)> onState;
    std::function<void()> onLeave;

    std::vector<std::pair<HandlerId, std::shared_ptr<MessageHandler>>> handlers;
    HandlerId nextHandlerId = 1;

    void sendJoin();
    void dispatch(const ValueMap& message);
};

// Main-side state of a client, kept apart from RoomClient so that a running pump can hold it after
// a handler destroys the client. It is touched by the owner's calls and by pumped events, without
// a lock.
struct RoomClient::Core {
    std::string url;
    RoomClientOptions options;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::shared_ptr<SessionBase> session;

    std::function<void()> onOpen;
    std::function<void(const std::string&)> onError;
    std::function<void(int)> onClose;

    bool connectCalled = false;
    bool open = false;
    bool closed = false;
    bool destroyed = false;
    std::shared_ptr<Room::Impl> room;

    void sendFrame(const Value& frame) {
        if (session) session->send(encodeValue(frame));
    }

    // Reached from handleOpen and from the event makeRoom queues; readyDelivered makes the second
    // arrival harmless.
    void deliverReady() {
        auto r = room;
        if (!r || r->readyDelivered || !open || closed) return;
        r->readyDelivered = true;
        if (auto f = r->onReady) f();
        // Sends a join asked for before the socket was open. The tests are repeated after the
        // handler because onReady may itself call connect(), which sets joinSent, or join another
        // room, which replaces this one.
        if (r->connectRequested && !r->joinSent && room == r) r->sendJoin();
    }

    void handleOpen() {
        open = true;
        // The handler is copied before the call, here and in the other events, so that it can
        // replace itself without destroying the function that is running.
        if (auto f = onOpen) f();
        if (!destroyed) deliverReady();
    }

    void handleError(const std::string& message) {
        if (auto f = onError) f(message);
    }

    void handleClose(int code) {
        if (closed) return;
        open = false;
        closed = true;
        // A lost connection clears joined but does not call the room's onLeave; that handler is
        // kept for the server's "left" frame.
        if (room) room->joined = false;
        if (auto f = onClose) f(code);
    }

    void handleFrame(const ValueMap& frame);
};

namespace {

// One connection, plain or TLS by the template flag. The steps run in a chain: resolve, TCP
// connect, TLS handshake if wanted, WebSocket handshake, then a read loop beside a write queue,
// and finish() ends it from whichever step comes last. Each pending operation captures a shared
// pointer to the session, so it outlives a client dropped in the middle.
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

    void send(std::string frame) override {
        asio::post(io_, [self = this->shared_from_this(), frame = std::move(frame)]() mutable {
            if (self->closeRequested_ || self->finished_) return;
            // Frames sent before the handshake is done wait here; opened() starts the writing.
            self->outbox_.push_back(std::move(frame));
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
            // Adds to the system's certificates instead of replacing them. A file that cannot be
            // loaded adds nothing, and peer verification stays on.
            if (!options_.caFile.empty()) tlsContext_.load_verify_file(options_.caFile, ignored);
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
        if (closeRequested_) return finish(1000, {});
        resolver_.async_resolve(address_.host, address_.port,
                                [self = this->shared_from_this()](
                                    beast::error_code ec, tcp::resolver::results_type results) {
                                    // Tested before the error in each connecting step: cancelling
                                    // makes the pending operation fail, and a close the owner
                                    // asked for must end as 1000 without an error.
                                    if (self->closeRequested_) return self->finish(1000, {});
                                    if (ec)
                                        return self->fail("could not resolve " +
                                                          self->address_.host + ": " +
                                                          ec.message());
                                    self->connectTcp(results);
                                });
    }

    void connectTcp(const tcp::resolver::results_type& results) {
        // This deadline is not renewed for TLS, so the TCP connect and the TLS handshake share it.
        // With 10 seconds set, a connect that takes 4 leaves 6 for TLS; the WebSocket handshake
        // then gets a fresh 10.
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
        // The plain stream has no TLS layer, so this body must not be compiled for it.
        if constexpr (kTls) {
            auto& stream = ws_.next_layer();
            // SNI, and the certificate must name the host we asked for.
            SSL_set_tlsext_host_name(stream.native_handle(), address_.host.c_str());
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
        // The WebSocket stream runs its own timers from here on; Beast needs the TCP stream's
        // deadline switched off, or it would cut a healthy connection.
        lowest().expires_never();
        websocket::stream_base::timeout timeout{};
        // Beast applies this limit to the closing handshake too, so a silent server cannot hold up
        // a close forever.
        timeout.handshake_timeout = seconds(options_.handshakeTimeoutSeconds);
        timeout.idle_timeout = seconds(options_.idleTimeoutSeconds);
        // Pings draw an answer from a server that merely has nothing to say, so the idle timeout
        // hits only one that stopped responding.
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "quorvi-room-client");
        }));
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
        // Pushed before the first read starts, so the owner sees the open event ahead of any
        // frame.
        inbox_->push([](RoomClient::Core& c) { c.handleOpen(); });
        readNext();
        if (!outbox_.empty() && !writing_) writeNext();
    }

    void readNext() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    // Sorts out the ways a read can end, then checks and forwards one frame. The next read starts
    // only after a good frame, so at most one is pending and frames keep their order.
    void onRead(beast::error_code ec) {
        if (finished_) return;
        // Passes on the close code the server gave. If our own close is under way as well, the
        // first to reach finish() wins.
        if (ec == websocket::error::closed) return finish(ws_.reason().code, {});
        // Our closing handshake aborted this read; its completion handler reports the end, so
        // nothing is reported here.
        if (closeRequested_ && (ec == asio::error::operation_aborted)) return;
        if (ec == websocket::error::message_too_big)
            return finish(
                1009, "frame from the server over " + std::to_string(kMaxFrameBytes) + " bytes");
        if (ec == beast::error::timeout) return fail("the server fell silent");
        if (ec) return fail("connection lost: " + ec.message());

        if (!ws_.got_binary()) return protocolClose(1003, "text message from the server");
        std::string bytes = beast::buffers_to_string(buffer_.data());
        // Reads append to the buffer; without this the next message would be decoded together with
        // this one.
        buffer_.consume(buffer_.size());
        std::string why;
        auto value = decodeValue(bytes, &why);
        if (value && (!value->asMap() || !value->asMap()->stringAt("op")))
            why = "frame without an op";
        // Only maps with a string "op" get through, and handleFrame relies on that.
        if (!value || !value->asMap() || !value->asMap()->stringAt("op"))
            return protocolClose(1007, "malformed frame from the server: " + why);
        inbox_->push([frame = *value->asMap()](RoomClient::Core& c) { c.handleFrame(frame); });
        readNext();
    }

    void writeNext() {
        writing_ = true;
        // The buffer points into the front string, which must stay put until the write completes.
        // Appending to a deque leaves references to its elements valid, and the pop waits for the
        // completion handler. Beast allows one write at a time, hence writing_.
        ws_.async_write(asio::buffer(outbox_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (self->finished_) return;
                            if (ec) return self->fail("could not send: " + ec.message());
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) return self->writeNext();
                            // Frames queued before the close request have all gone out by now, so
                            // the close requestClose() put off can start.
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
        // With a write in flight the close waits for the queue to empty; the write's completion
        // handler starts it.
        if (!writing_) closeHandshake(websocket::close_code::normal, {});
    }

    // Ends the connection over a bad frame. Unlike requestClose() it does not wait for queued
    // frames, and the owner gets the reason as an error before the close.
    void protocolClose(int code, std::string why) {
        closeRequested_ = true;
        closeHandshake(static_cast<websocket::close_code>(code), std::move(why));
    }

    void closeHandshake(websocket::close_code code, std::string why) {
        // A stream may be closed only once, and both a request and a bad frame can lead here.
        if (closing_) return;
        closing_ = true;
        ws_.async_close(
            code, [self = this->shared_from_this(), code, why = std::move(why)](beast::error_code) {
                // The handshake's own error is ignored: the session ends with the code chosen here
                // either way.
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
        // Closing the socket makes operations still pending complete with an error; their handlers
        // then find finished_ set and let go of the session.
        lowest().socket().close(ignored);
        if (!error.empty()) inbox_->push([error](RoomClient::Core& c) { c.handleError(error); });
        inbox_->push([code](RoomClient::Core& c) { c.handleClose(code); });
    }

    asio::io_context& io_;
    RoomAddress address_;
    RoomClientOptions options_;
    std::shared_ptr<Inbox> inbox_;
    ssl::context tlsContext_;
    tcp::resolver resolver_;
    // Declared after options_ and tlsContext_ because makeStream() reads both while building it,
    // and members are built in order of declaration.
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

void RoomClient::Core::handleFrame(const ValueMap& frame) {
    // Safe to dereference: onRead() lets no frame through without a string "op".
    const std::string& op = *frame.stringAt("op");
    // Keeps the room alive for the whole event, even if a handler joins another room or destroys
    // the client.
    auto r = room;
    if (op == "error") {
        const int code = frame.intAt("code").value_or(0);
        const std::string* message = frame.stringAt("message");
        const std::string text = message ? *message : std::string();
        // A room without an error handler passes its errors to the client's, with the code folded
        // into the text.
        if (r && r->onError) {
            auto f = r->onError;
            f(code, text);
        } else {
            handleError("room error " + std::to_string(code) + ": " + text);
        }
        return;
    }
    if (!r) return;
    if (op == "joined") {
        const std::string* id = frame.stringAt("sessionId");
        if (!id || id->empty()) return handleError("joined without a session id");
        r->sessionId = *id;
        r->joined = true;
        if (auto f = r->onJoined) f();
    } else if (op == "state") {
        if (const ValueMap* state = frame.mapAt("state")) {
            // Each state frame replaces the whole state; nothing is merged. It is stored first, so
            // state() is already current inside the handler.
            r->state = *state;
            if (auto f = r->onState) f(r->state);
        }
    } else if (op == "msg") {
        // Messages that arrive before "joined" or after "left" are dropped.
        if (const ValueMap* message = frame.mapAt("message"); message && r->joined)
            r->dispatch(*message);
    } else if (op == "left") {
        r->joined = false;
        if (auto f = r->onLeave) f();
    }
    // Unknown ops come from newer servers; they are not ours to act on.
}

void Room::Impl::sendJoin() {
    auto core = client.lock();
    if (!core) return;
    // Set before sending, so a room sends its join frame at most once, whether connect() or
    // deliverReady() gets here first.
    joinSent = true;
    ValueMap frame;
    if (rejoin) {
        frame.set("op", "rejoin").set("room", name).set("sessionId", rejoinSessionId);
    } else {
        frame.set("op", "join").set("room", name);
    }
    frame.set("options", options);
    core->sendFrame(Value(std::move(frame)));
}

void Room::Impl::dispatch(const ValueMap& message) {
    // Handlers may add or remove handlers while running, so the loop walks a copy and checks the
    // live list by id. If 1, 2 and 3 are attached and 1 removes 2 and adds 4, then 1 and 3 run now
    // and 4 waits for the next message. The shared pointers keep a handler alive while it removes
    // itself.
    const auto snapshot = handlers;
    for (const auto& [id, handler] : snapshot) {
        const bool stillAttached = std::any_of(handlers.begin(), handlers.end(),
                                               [&](const auto& h) { return h.first == id; });
        if (stillAttached) (*handler)(message);
        auto core = client.lock();
        if (!core || core->destroyed) return;
    }
}

RoomClient::RoomClient(std::string url, RoomClientOptions options)
    : core_(std::make_shared<Core>()) {
    core_->url = std::move(url);
    core_->options = std::move(options);
}

RoomClient::~RoomClient() {
    // Stops a pump that is still on the stack from running further events. The session winds down
    // on the network thread and may still push to the inbox it shares, but no one pumps it.
    core_->destroyed = true;
    if (core_->session) core_->session->close();
}

const std::string& RoomClient::url() const {
    return core_->url;
}

void RoomClient::onOpen(std::function<void()> handler) {
    core_->onOpen = std::move(handler);
}

void RoomClient::onError(std::function<void(const std::string&)> handler) {
    core_->onError = std::move(handler);
}

void RoomClient::onClose(std::function<void(int)> handler) {
    core_->onClose = std::move(handler);
}

void RoomClient::connect() {
    if (core_->connectCalled) return;
    core_->connectCalled = true;
    auto address = parseRoomAddress(core_->url);
    if (!address) {
        const std::string error = "not a ws: or wss: address";
        // Queued instead of called directly, so a bad address reaches the handlers from pump()
        // like any failure, error first and then the close.
        core_->inbox->push([error](Core& c) { c.handleError(error); });
        core_->inbox->push([](Core& c) { c.handleClose(kCloseAbnormal); });
        return;
    }
    auto& io = NetworkThread::get().io();
    if (address->tls) {
        core_->session =
            std::make_shared<Session<true>>(io, *address, core_->options, core_->inbox);
    } else {
        core_->session =
            std::make_shared<Session<false>>(io, *address, core_->options, core_->inbox);
    }
    core_->session->start();
}

namespace {

std::shared_ptr<Room> makeRoom(const std::shared_ptr<RoomClient::Core>& core,
                               std::shared_ptr<Room::Impl> impl) {
    impl->client = core;
    // The client has one current room. An earlier one loses its place here: its connect(), send()
    // and leave() do nothing from now on, and frames go to the new room.
    core->room = impl;
    if (core->open && !core->closed) {
        // Ready comes through the pump even when the socket is already open, so that the
        // caller can attach its handlers first.
        std::weak_ptr<Room::Impl> weak = impl;
        core->inbox->push([weak](RoomClient::Core& c) {
            // By the time this runs the room may be gone or replaced; then there is nobody to
            // tell.
            if (auto r = weak.lock(); r && c.room == r) c.deliverReady();
        });
    }
    return std::make_shared<Room>(std::move(impl));
}

}  // namespace

std::shared_ptr<Room> RoomClient::join(const std::string& roomName, ValueMap options) {
    auto impl = std::make_shared<Room::Impl>();
    impl->name = roomName;
    impl->options = std::move(options);
    return makeRoom(core_, std::move(impl));
}

std::shared_ptr<Room> RoomClient::rejoin(const std::string& roomName, const std::string& sessionId,
                                         ValueMap options) {
    auto impl = std::make_shared<Room::Impl>();
    impl->name = roomName;
    impl->options = std::move(options);
    impl->rejoin = true;
    impl->rejoinSessionId = sessionId;
    return makeRoom(core_, std::move(impl));
}

void RoomClient::pump() {
    auto core = core_;  // a handler may destroy this client; its events then stop here
    // Events pushed while the batch runs wait for the next pump(), so a busy server cannot keep
    // this call from returning.
    auto batch = core->inbox->take();
    for (auto& event : batch) {
        if (core->destroyed) return;
        event(*core);
    }
}

// Only asks for the close and does nothing before connect(). isOpen() stays true until the close
// event has been pumped.
void RoomClient::close() {
    if (core_->session) core_->session->close();
}

bool RoomClient::isOpen() const {
    return core_->open && !core_->closed;
}

Room::Room(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

const std::string& Room::name() const {
    return impl_->name;
}
// Empty until the server confirms the join, also after rejoin(). It is kept after leaving or
// closing, so it can still be passed to rejoin() on a new client.
const std::string& Room::sessionId() const {
    return impl_->sessionId;
}
bool Room::isJoined() const {
    return impl_->joined;
}
// Refers to the live state, which the next state frame overwrites; copy it to keep it.
const ValueMap& Room::state() const {
    return impl_->state;
}

void Room::onReadyToConnect(std::function<void()> handler) {
    impl_->onReady = std::move(handler);
}
void Room::onJoined(std::function<void()> handler) {
    impl_->onJoined = std::move(handler);
}
void Room::onError(std::function<void(int, const std::string&)> handler) {
    impl_->onError = std::move(handler);
}
void Room::onStateChange(std::function<void(const ValueMap&)> handler) {
    impl_->onState = std::move(handler);
}
void Room::onLeave(std::function<void()> handler) {
    impl_->onLeave = std::move(handler);
}

Room::HandlerId Room::addMessageHandler(MessageHandler handler) {
    // Ids are not reused within a room, so dispatch() cannot mistake a new handler for a removed
    // one.
    const HandlerId id = impl_->nextHandlerId++;
    impl_->handlers.emplace_back(id, std::make_shared<MessageHandler>(std::move(handler)));
    return id;
}

void Room::removeMessageHandler(HandlerId id) {
    std::erase_if(impl_->handlers, [id](const auto& h) { return h.first == id; });
}

void Room::removeAllMessageHandlers() {
    impl_->handlers.clear();
}

// May be called before the socket is open: the request is remembered and deliverReady() sends the
// join. Repeated calls send nothing more.
void Room::connect() {
    impl_->connectRequested = true;
    auto core = impl_->client.lock();
    if (!core || core->room != impl_ || impl_->joinSent) return;
    if (core->open && !core->closed) impl_->sendJoin();
}

// False when the room is not the current one, not joined or not connected. True means the frame
// was handed to the session, not that the server has it.
bool Room::send(const ValueMap& message) {
    auto core = impl_->client.lock();
    if (!core || core->room != impl_ || !impl_->joined || !core->open) return false;
    core->sendFrame(Value(ValueMap{{"op", Value("msg")}, {"message", Value(message)}}));
    return true;
}

// Only asks the server; joined stays true until its "left" frame is pumped or the connection
// closes.
void Room::leave() {
    auto core = impl_->client.lock();
    if (!core || core->room != impl_ || !core->open) return;
    core->sendFrame(Value(ValueMap{{"op", Value("leave")}}));
}

}  // namespace platform
