// Feeds arbitrary frames to the room value decoder and, when one decodes, to every reader of
// the main room's messages. Anything the decoder accepts must re-encode to bytes that decode
// to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/online/room_messages/room_messages.h"
#include "game/online/room_messages/room_state.h"
#include "platform/room/value/value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::decodeValue(bytes);
    if (!value) return 0;

    const std::string once = platform::encodeValue(*value);
    auto again = platform::decodeValue(once);
    if (!again || platform::encodeValue(*again) != once) std::abort();

    if (const platform::ValueMap* map = value->asMap()) {
        (void)game::messageType(*map);
        (void)game::readMatchStatus(*map);
        if (auto reply = game::readMatchMaking(*map)) (void)game::readFoundBattle(reply->data);
        (void)game::readRopePosition(*map);
        (void)game::readInMatchBooster(*map);
        (void)game::readMatchFinished(*map);
        (void)game::decodeMainState(*map);
        (void)game::readParticipant(*map);
    }
    return 0;
}
