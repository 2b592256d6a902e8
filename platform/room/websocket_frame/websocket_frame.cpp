/*
 * Turns a payload length into WebSocket header bytes and back. Both directions share one layout:
 * seven bits of the second byte hold the length itself, or a code, 126 or 127, saying that a
 * 2-byte or 8-byte big-endian length follows.
 */
#include "platform/room/websocket_frame/websocket_frame.h"

namespace platform::websocket {

void appendHeader(std::string& out, std::uint8_t opcode, std::size_t payloadSize,
                  const unsigned char* maskKey) {
    const char maskBit = maskKey ? static_cast<char>(0x80) : 0;
    out.push_back(static_cast<char>(0x80 | opcode));
    if (payloadSize < 126) {
        out.push_back(static_cast<char>(maskBit | static_cast<char>(payloadSize)));
    } else if (payloadSize <= 0xffff) {
        // Most significant byte first: 300 bytes unmasked give 126, 0x01, 0x2c.
        out.push_back(static_cast<char>(maskBit | 126));
        out.push_back(static_cast<char>(payloadSize >> 8));
        out.push_back(static_cast<char>(payloadSize & 0xff));
    } else {
        out.push_back(static_cast<char>(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(
                static_cast<char>((static_cast<std::uint64_t>(payloadSize) >> shift) & 0xff));
    }
    if (maskKey) out.append(reinterpret_cast<const char*>(maskKey), 4);
}

std::optional<PayloadLength> readPayloadLength(const unsigned char* header, std::size_t available) {
    if (available < 2) return std::nullopt;
    PayloadLength length;
    const std::uint8_t code = header[1] & 0x7f;
    if (code < 126) {
        length.value = code;
        return length;
    }
    const std::size_t width = code == 126 ? 2 : 8;
    if (available < 2 + width) return std::nullopt;
    for (std::size_t i = 0; i < width; ++i)
        length.value = (length.value << 8) | header[2 + i];
    length.headerBytes = 2 + width;
    // A length of 100 sent under code 126 would have fitted in seven bits, so it is not canonical.
    // The value is still returned; refusing it is left to the caller.
    length.canonical =
        code == 126 ? length.value >= 126 : length.value > 0xffff && (length.value >> 63) == 0;
    return length;
}

}  // namespace platform::websocket
