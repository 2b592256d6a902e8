// The seam between the room client and the socket under it: the native build speaks
// WebSocket itself (room_transport.cpp), the browser build through the browser's WebSocket
// (room_transport_web.cpp). Everything above the socket (frames, rooms, events) is
// room_client.cpp's, shared by both.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/room/client/room_address.h"
#include "platform/room/client/room_client.h"

namespace platform {

constexpr std::size_t kMaxFrameBytes = 65536;
constexpr int kCloseAbnormal = 1006;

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
        return std::exchange(queue, {});
    }
};

// The socket side of a client. The public calls come from the main thread; a transport with
// a network thread of its own only posts work there.
struct SessionBase {
    virtual ~SessionBase() = default;
    virtual void start() = 0;
    virtual void send(std::string frame) = 0;
    virtual void close() = 0;
};

// What a transport learns, queued for the pump in the order it happened.
void queueOpen(Inbox& inbox);
void queueError(Inbox& inbox, const std::string& message);
void queueClose(Inbox& inbox, int code);

// A binary frame from the server, decoded and queued for the pump; or, when it is no room
// frame, the reason to close the connection with 1007 (nothing is queued then).
std::optional<std::string> queueFrame(Inbox& inbox, const std::string& bytes);

// The transport for one client's connection; it reports open, frames, errors and exactly one
// close through `inbox`. start() begins connecting.
std::shared_ptr<SessionBase> makeRoomSession(const RoomAddress& address,
                                             const RoomClientOptions& options,
                                             std::shared_ptr<Inbox> inbox);

}  // namespace platform
