// The room transport in the browser: the browser's WebSocket. It answers the server's pings
// by itself and checks wss: certificates itself; the page has one thread, so every callback
// already runs on the main thread and only queues for the pump, as natively.
#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/room/client/room_transport.h"

namespace platform {

namespace {

// A browser may only close with 1000 or an application code; the protocol codes of a refused
// frame are reported to the owner as the close's code all the same.
constexpr unsigned short kBrowserClose = 1000;

class BrowserSession : public SessionBase, public std::enable_shared_from_this<BrowserSession> {
public:
    BrowserSession(RoomAddress address, RoomClientOptions options, std::shared_ptr<Inbox> inbox)
        : address_(std::move(address)), options_(std::move(options)), inbox_(std::move(inbox)) {}

    ~BrowserSession() override { release(); }

    void start() override {
        const std::string url =
            (address_.tls ? "wss://" : "ws://") + address_.hostHeader() + address_.path;
        EmscriptenWebSocketCreateAttributes attr;
        emscripten_websocket_init_create_attributes(&attr);
        attr.url = url.c_str();
        attr.protocols = nullptr;
        attr.createOnMainThread = true;
        const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attr);
        if (socket <= 0) return finish(kCloseAbnormal, "could not open a WebSocket to " + url);
        socket_ = socket;
        // The callbacks hold a raw pointer; keepAlive_ holds this session until the socket is
        // let go, whoever drops the last other reference.
        keepAlive_ = shared_from_this();
        emscripten_websocket_set_onopen_callback(socket_, this, &onOpen);
        emscripten_websocket_set_onmessage_callback(socket_, this, &onMessage);
        emscripten_websocket_set_onerror_callback(socket_, this, &onError);
        emscripten_websocket_set_onclose_callback(socket_, this, &onClose);
        handshakeTimer_ = emscripten_set_timeout(&onHandshakeTimeout,
                                                 options_.handshakeTimeoutSeconds * 1000, this);
    }

    void send(std::string frame) override {
        if (finished_ || closeRequested_) return;
        if (!open_) {
            outbox_.push_back(std::move(frame));
            return;
        }
        emscripten_websocket_send_binary(socket_, frame.data(),
                                         static_cast<uint32_t>(frame.size()));
    }

    void close() override {
        if (closeRequested_ || finished_) return;
        closeRequested_ = true;
        if (socket_ > 0) emscripten_websocket_close(socket_, kBrowserClose, "");
        // Still connecting: the browser drops the attempt; the close is reported now.
        if (!open_) finish(1000, {});
    }

private:
    static BrowserSession& of(void* user) { return *static_cast<BrowserSession*>(user); }

    static bool onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
        auto& s = of(user);
        if (s.finished_) return true;
        emscripten_clear_timeout(s.handshakeTimer_);
        s.open_ = true;
        queueOpen(*s.inbox_);
        for (auto& frame : s.outbox_)
            emscripten_websocket_send_binary(s.socket_, frame.data(),
                                             static_cast<uint32_t>(frame.size()));
        s.outbox_.clear();
        return true;
    }

    static bool onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
        auto& s = of(user);
        if (s.finished_) return true;
        if (e->isText) return s.refuse(1003, "text message from the server");
        if (e->numBytes > kMaxFrameBytes)
            return s.refuse(
                1009, "frame from the server over " + std::to_string(kMaxFrameBytes) + " bytes");
        const std::string bytes(reinterpret_cast<const char*>(e->data), e->numBytes);
        if (auto refused = queueFrame(*s.inbox_, bytes)) return s.refuse(1007, *refused);
        return true;
    }

    static bool onError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
        // The browser tells no reason; the close that follows carries the code.
        of(user).errorSeen_ = true;
        return true;
    }

    static bool onClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
        auto& s = of(user);
        const bool wasOpen = s.open_;
        std::string why;
        if (!s.closeRequested_ && (s.errorSeen_ || e->code == kCloseAbnormal))
            why = wasOpen ? "connection lost" : "could not connect";
        s.finish(e->code == 0 ? kCloseAbnormal : e->code, why);
        return true;
    }

    static void onHandshakeTimeout(void* user) {
        auto& s = of(user);
        if (s.open_ || s.finished_) return;
        s.closeRequested_ = true;
        emscripten_websocket_close(s.socket_, kBrowserClose, "");
        s.finish(kCloseAbnormal, "WebSocket handshake timed out");
    }

    bool refuse(int code, const std::string& why) {
        closeRequested_ = true;
        emscripten_websocket_close(socket_, kBrowserClose, "");
        finish(code, why);
        return true;
    }

    // Exactly one end per session: an optional error, then the close.
    void finish(int code, std::string error) {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        if (!error.empty()) queueError(*inbox_, error);
        queueClose(*inbox_, code);
        // The browser's own close event may still come; it finds this session finished.
        // Letting go waits for the current callback to return.
        if (!keepAlive_) return;
        emscripten_set_timeout(
            [](void* user) {
                auto& s = of(user);
                auto self = std::move(s.keepAlive_);
            },
            0, this);
    }

    // Drops the browser's socket and its handlers (closing it if it is still open).
    void release() {
        if (socket_ <= 0) return;
        emscripten_clear_timeout(handshakeTimer_);
        emscripten_websocket_close(socket_, kBrowserClose, "");
        emscripten_websocket_delete(socket_);
        socket_ = 0;
    }

    RoomAddress address_;
    RoomClientOptions options_;
    std::shared_ptr<Inbox> inbox_;
    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    std::shared_ptr<BrowserSession> keepAlive_;
    std::vector<std::string> outbox_;
    int handshakeTimer_ = 0;
    bool open_ = false;
    bool closeRequested_ = false;
    bool errorSeen_ = false;
    bool finished_ = false;
};

}  // namespace

std::shared_ptr<SessionBase> makeRoomSession(const RoomAddress& address,
                                             const RoomClientOptions& options,
                                             std::shared_ptr<Inbox> inbox) {
    return std::make_shared<BrowserSession>(address, options, std::move(inbox));
}

}  // namespace platform
