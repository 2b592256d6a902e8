// The room client: one WebSocket connection to the game server, speaking docs/room-protocol.md.
//
// Status: complete for the game's needs. Connects to `ws:` and `wss:` addresses (TLS through
// OpenSSL, certificate and host name verified against the system's trust store or a given CA
// file), joins or re-joins one room per connection, sends and receives room messages as
// ordered maps, answers and sends keep-alive pings. Does not reconnect by itself: the owner
// decides when to make a new client.
//
// Follows a server's "redirect" (a path, or an address of the same host, never wss: to ws:)
// by itself, at most three in a row before a "joined": a new connection there joins the same
// room with the same options, and the room's frames wait until it is joined. The owner sees
// none of it: the same room, no open or joined event again, no close of the old connection;
// only the session id changes. A refused redirect is a transport failure (error, close 1006).
// url() stays the address given, so that the owner's next client starts there again.
//
// Threading: the network runs on one background thread shared by all clients. Everything it
// learns is queued and delivered, in order, only inside pump(), on the thread that calls it
// (the main thread). All other calls are main-thread calls too. Destroying a client drops its
// undelivered events and closes its socket in the background.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/room/value/value.h"

namespace platform {

class Room;

struct RoomClientOptions {
    // Extra trusted certificates (PEM) for `wss:`, beside the system's trust store.
    std::string caFile;
    // WebSocket (and TLS) handshake and closing handshake.
    double handshakeTimeoutSeconds = 10;
    // Silence after which the peer counts as dead; a ping goes out at half of it.
    double idleTimeoutSeconds = 20;
};

class RoomClient {
public:
    explicit RoomClient(std::string url, RoomClientOptions options = {});
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    const std::string& url() const;

    void onOpen(std::function<void()> handler);
    // Transport failures: refused or failed connection, TLS failure, a malformed frame from
    // the server, a dropped socket. Always followed by a close.
    void onError(std::function<void(const std::string& message)> handler);
    // The socket is gone, with the WebSocket close code (1006 when it ended without one).
    void onClose(std::function<void(int code)> handler);

    // Starts connecting; open, or error and close, arrive through pump(). Once per client.
    void connect();
    // The room of this connection (a later join replaces it). Its ready-to-connect event
    // comes once the socket is open; its connect() then sends the join.
    std::shared_ptr<Room> join(const std::string& roomName, ValueMap options);
    std::shared_ptr<Room> rejoin(const std::string& roomName, const std::string& sessionId,
                                 ValueMap options);

    // Delivers every queued event and message. Handlers may close or destroy this client.
    void pump();
    // Graceful close (WebSocket close 1000); the close event follows through pump().
    void close();
    // Open event delivered and no close event yet.
    bool isOpen() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// A room joined (or being joined) over a RoomClient's connection.
class Room {
public:
    using MessageHandler = std::function<void(const ValueMap& message)>;
    using HandlerId = std::uint64_t;

    const std::string& name() const;
    // Empty until joined; after a re-join, the session id the server confirmed.
    const std::string& sessionId() const;
    bool isJoined() const;
    // The last room state the server sent (an empty map before the first).
    const ValueMap& state() const;

    void onReadyToConnect(std::function<void()> handler);
    void onJoined(std::function<void()> handler);
    // Room errors of the server: a code of the protocol page and its message.
    void onError(std::function<void(int code, const std::string& message)> handler);
    void onStateChange(std::function<void(const ValueMap& state)> handler);
    void onLeave(std::function<void()> handler);

    // Handlers added while a message is being handled see the next message on; a handler
    // removed meanwhile is not called again, not even for the current one.
    HandlerId addMessageHandler(MessageHandler handler);
    void removeMessageHandler(HandlerId id);
    void removeAllMessageHandlers();

    // Sends the join (or re-join) frame; before the socket is open it waits for it.
    void connect();
    // Sends a room message; false (and nothing sent) unless joined.
    bool send(const ValueMap& message);
    // Consented leave: the server ends the session at once and closes the connection.
    void leave();

    struct Impl;
    explicit Room(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
