// One screen's message handler on a room: attaching it again (to the same room or another)
// replaces the previous one, and it is detached when the holder goes, so a message that comes
// after the screen closed never reaches freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/room/client/room_client.h"

namespace game {

class RoomHandler {
public:
    RoomHandler() = default;
    RoomHandler(const RoomHandler&) = delete;
    RoomHandler& operator=(const RoomHandler&) = delete;
    ~RoomHandler() { detach(); }

    void attach(const std::shared_ptr<platform::Room>& room,
                platform::Room::MessageHandler handler) {
        detach();
        if (!room) return;
        room_ = room;
        id_ = room->addMessageHandler(std::move(handler));
    }
    void detach() {
        if (room_ && id_) room_->removeMessageHandler(*id_);
        room_.reset();
        id_.reset();
    }
    bool attached() const { return id_.has_value(); }
    bool attachedTo(const std::shared_ptr<platform::Room>& room) const {
        return attached() && room_ == room;
    }

private:
    std::shared_ptr<platform::Room> room_;
    std::optional<platform::Room::HandlerId> id_;
};

}  // namespace game
