#pragma once
// The WebSocket frame header, written and read without a WebSocket library, for the ends that
// frame their own messages on the bare socket. What a frame may be (masked or not, which
// opcodes, how long) is each end's own rule; this only spells the header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::websocket {

enum Opcode : std::uint8_t {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    closeFrame = 0x8,
    ping = 0x9,
    pong = 0xa,
};

// Appends the header of a final (unfragmented) frame whose payload is `payloadSize` bytes. With
// a mask key (a client's frames) the mask bit is set and the four key bytes follow; masking the
// payload is the caller's.
void appendHeader(std::string& out, std::uint8_t opcode, std::size_t payloadSize,
                  const unsigned char* maskKey = nullptr);

struct PayloadLength {
    std::uint64_t value = 0;
    // Header bytes up to the length's end, before any mask key.
    std::size_t headerBytes = 2;
    // In the shortest form and below 2^63, as a sender must write it.
    bool canonical = true;
};

// Reads the payload length of the frame whose header starts at `header`; empty while fewer
// than all of the length's bytes have come.
std::optional<PayloadLength> readPayloadLength(const unsigned char* header, std::size_t available);

}  // namespace platform::websocket
