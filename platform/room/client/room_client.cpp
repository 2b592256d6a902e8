#include "platform/room/client/room_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/room/client/room_address.h"
#include "platform/room/client/room_transport.h"
#include "platform/room/value/value_codec.h"

namespace platform {

namespace {
// Redirects followed without a "joined" in between; one more is a loop between servers.
constexpr int kMaxRedirectsInARow = 3;
}  // namespace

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
    ValueMap joinFrame() const;
    void dispatch(const ValueMap& message);
};

struct RoomClient::Core {
    std::string url;
    RoomClientOptions options;
    // Where the current connection goes: the base address, or where a redirect led.
    RoomAddress address;
    // The current connection's events. A redirect starts a new connection with an inbox of
    // its own, so whatever the old one still reports is never delivered.
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::shared_ptr<SessionBase> session;

    std::function<void()> onOpen;
    std::function<void(const std::string&)> onError;
    std::function<void(int)> onClose;

    bool connectCalled = false;
    bool closeRequested = false;
    bool open = false;
    bool closed = false;
    bool destroyed = false;
    std::shared_ptr<Room::Impl> room;

    // Following a redirect: the new connection's join is not answered yet, so the room's
    // frames wait in `held` and go out after its "joined".
    bool moving = false;
    int redirectsInARow = 0;
    std::vector<std::string> held;

    void sendFrame(const Value& frame) {
        if (moving) {
            held.push_back(encodeValue(frame));
        } else if (session) {
            session->send(encodeValue(frame));
        }
    }
    // A join goes out at once, even while moving: it is what ends the move.
    void sendJoinFrame(const Value& frame) {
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
        // A redirect's connection opening is no news to the owner: it was open all along.
        const bool wasOpen = open;
        open = true;
        if (auto f = onOpen; f && !wasOpen) f();
        if (!destroyed) deliverReady();
    }

    void handleError(const std::string& message) {
        if (auto f = onError) f(message);
    }

    void handleClose(int code) {
        if (closed) return;
        open = false;
        closed = true;
        moving = false;
        held.clear();
        if (room) room->joined = false;
        if (auto f = onClose) f(code);
    }

    void handleFrame(const ValueMap& frame);
    void followRedirect(const ValueMap& frame);
    void endMove();
    void failAsTransport(const std::string& message);
    void startSession();
};

void queueOpen(Inbox& inbox) {
    inbox.push([](RoomClient::Core& c) { c.handleOpen(); });
}

void queueError(Inbox& inbox, const std::string& message) {
    inbox.push([message](RoomClient::Core& c) { c.handleError(message); });
}

void queueClose(Inbox& inbox, int code) {
    inbox.push([code](RoomClient::Core& c) { c.handleClose(code); });
}

std::optional<std::string> queueFrame(Inbox& inbox, const std::string& bytes) {
    std::string why;
    auto value = decodeValue(bytes, &why);
    if (value && (!value->asMap() || !value->asMap()->stringAt("op"))) why = "frame without an op";
    if (!value || !value->asMap() || !value->asMap()->stringAt("op"))
        return "malformed frame from the server: " + why;
    inbox.push([frame = *value->asMap()](RoomClient::Core& c) { c.handleFrame(frame); });
    return std::nullopt;
}

void RoomClient::Core::startSession() {
    session = makeRoomSession(address, options, inbox);
    session->start();
}

// Nothing more is read from or sent on the connection that told us to move: a fresh one
// (with a fresh inbox) joins the same room with the same options where the redirect points.
void RoomClient::Core::followRedirect(const ValueMap& frame) {
    // The owner is done with this client: nothing is opened on its behalf any more.
    if (closeRequested) return;
    const Value* target = frame.find("url");
    std::string why;
    std::optional<RoomAddress> next;
    if (!target) {
        why = "no url";
    } else if (!target->asString()) {
        why = "a url that is not a string";
    } else {
        next = redirectTarget(address, *target->asString(), &why);
    }
    if (!next) return failAsTransport("redirect not followed: " + why);
    if (++redirectsInARow > kMaxRedirectsInARow)
        return failAsTransport("redirect not followed: more than " +
                               std::to_string(kMaxRedirectsInARow) + " in a row");

    if (session) session->close();
    inbox = std::make_shared<Inbox>();
    address = std::move(*next);
    moving = true;
    startSession();
    auto r = room;
    if (r && r->joinSent) {
        // The new server knows no session of ours: a fresh join, also after a re-join.
        r->rejoin = false;
        sendJoinFrame(Value(r->joinFrame()));
    }
}

void RoomClient::Core::endMove() {
    moving = false;
    for (auto& bytes : std::exchange(held, {}))
        if (session) session->send(std::move(bytes));
}

// An error and a close of our own, as when the socket fails; the old connection's own close
// (4011 from a server that moved us) is not waited for.
void RoomClient::Core::failAsTransport(const std::string& message) {
    if (session) session->close();
    inbox = std::make_shared<Inbox>();
    inbox->push([message](Core& c) { c.handleError(message); });
    inbox->push([](Core& c) { c.handleClose(kCloseAbnormal); });
}

void RoomClient::Core::handleFrame(const ValueMap& frame) {
    const std::string& op = *frame.stringAt("op");
    auto r = room;
    if (op == "redirect") return followRedirect(frame);
    if (op == "error") {
        if (moving) {
            // The only frame out since the move is the join: this refuses it, and whatever
            // waited for the join has nowhere to go.
            moving = false;
            held.clear();
            if (r) r->joined = false;
        }
        const int code = frame.intAt("code").value_or(0);
        const std::string* message = frame.stringAt("message");
        const std::string text = message ? *message : std::string();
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
        // A room the owner already saw joined stays the same room after a move: only its
        // session id changes, and no second joined event reaches the owner.
        const bool seenJoined = r->joined;
        r->sessionId = *id;
        r->joined = true;
        redirectsInARow = 0;
        if (moving) {
            endMove();
            if (seenJoined) return;
        }
        if (auto f = r->onJoined) f();
    } else if (op == "state") {
        if (const ValueMap* state = frame.mapAt("state")) {
            r->state = *state;
            if (auto f = r->onState) f(r->state);
        }
    } else if (op == "msg") {
        if (const ValueMap* message = frame.mapAt("message"); message && r->joined)
            r->dispatch(*message);
    } else if (op == "left") {
        r->joined = false;
        if (auto f = r->onLeave) f();
    }
    // Unknown ops come from newer servers; they are not ours to act on.
}

ValueMap Room::Impl::joinFrame() const {
    ValueMap frame;
    if (rejoin) {
        frame.set("op", "rejoin").set("room", name).set("sessionId", rejoinSessionId);
    } else {
        frame.set("op", "join").set("room", name);
    }
    frame.set("options", options);
    return frame;
}

void Room::Impl::sendJoin() {
    auto core = client.lock();
    if (!core) return;
    joinSent = true;
    core->sendJoinFrame(Value(joinFrame()));
}

void Room::Impl::dispatch(const ValueMap& message) {
    const auto snapshot = handlers;
    for (const auto& entry : snapshot) {
        const HandlerId id = entry.first;
        const auto& handler = entry.second;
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
        core_->inbox->push([error](Core& c) { c.handleError(error); });
        core_->inbox->push([](Core& c) { c.handleClose(kCloseAbnormal); });
        return;
    }
    core_->address = std::move(*address);
    core_->startSession();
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
    const auto inbox = core->inbox;
    auto batch = inbox->take();
    for (auto& event : batch) {
        // A redirect replaced the connection: the rest of the batch is the old one's.
        if (core->destroyed || core->inbox != inbox) return;
        event(*core);
    }
}

void RoomClient::close() {
    core_->closeRequested = true;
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
