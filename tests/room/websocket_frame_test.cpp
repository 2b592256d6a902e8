/*
 * Checks WebSocket frame headers in both directions: appendHeader writes one, and
 * readPayloadLength must give back the length, where it ends and whether it used the shortest
 * form. Overlong lengths are spelled out by hand.
 */
#include "platform/room/websocket_frame/websocket_frame.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::websocket;

// The pointer refers to the string's own storage, so the string must outlive it and stay unchanged
// while it is used.
const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Every length form at its edges, masked and not: what is written reads back whole, and not
// before the last of the length's bytes has come.
TEST(WebSocketFrame, EveryLengthFormReadsBackWhatWasWritten) {
    const unsigned char key[4] = {1, 2, 3, 4};
    for (std::size_t size : {0u, 125u, 126u, 65535u, 65536u, 1u << 20}) {
        for (const unsigned char* mask : {static_cast<const unsigned char*>(nullptr), key}) {
            std::string out;
            appendHeader(out, binary, size, mask);
            // Up to 125 the length fits in the second byte; up to 65535 it takes two more bytes,
            // beyond that eight more. So 65536 ends at byte 10, and a mask key makes the header 14
            // bytes.
            const std::size_t lengthEnd = size < 126 ? 2 : size <= 0xffff ? 4 : 10;
            ASSERT_EQ(out.size(), lengthEnd + (mask ? 4 : 0)) << size;
            EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x80 | binary);
            EXPECT_EQ((static_cast<unsigned char>(out[1]) & 0x80) != 0, mask != nullptr);
            const auto read = readPayloadLength(bytes(out), out.size());
            ASSERT_TRUE(read) << size;
            EXPECT_EQ(read->value, size);
            EXPECT_EQ(read->headerBytes, lengthEnd);
            EXPECT_TRUE(read->canonical);
            EXPECT_FALSE(readPayloadLength(bytes(out), lengthEnd - 1)) << size;
        }
    }
}

TEST(WebSocketFrame, LengthsNotInTheirShortestFormAreMarked) {
    // Built from character lists because a plain literal would stop at its first zero byte.
    const std::string twoBytesForFive = {'\x82', '\x7e', '\x00', '\x05'};
    const std::string eightBytesForFive = {'\x82', '\x7f', 0, 0, 0, 0, 0, 0, 0, '\x05'};
    const std::string topBitSet = {'\x82', '\x7f', '\x80', 0, 0, 0, 0, 0, 0, 0};
    for (const std::string& header : {twoBytesForFive, eightBytesForFive, topBitSet}) {
        const auto read = readPayloadLength(bytes(header), header.size());
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->canonical) << header.size();
    }
}

}  // namespace
