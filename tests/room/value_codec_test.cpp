#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/room/value/value.h"
#include "platform/room/value/value_codec.h"

using platform::decodeValue;
using platform::encodeValue;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

std::string hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

Value roundTrip(const Value& v) {
    std::string error;
    auto decoded = decodeValue(encodeValue(v), &error);
    EXPECT_TRUE(decoded) << error << " for " << v.debugString();
    return decoded.value_or(Value());
}

}  // namespace

TEST(ValueCodec, EveryKindSurvivesTheTripWithItsType) {
    const Value cases[] = {
        Value(),
        Value(true),
        Value(false),
        Value(std::uint8_t{0}),
        Value(std::uint8_t{127}),
        Value(std::uint8_t{128}),
        Value(std::uint8_t{255}),
        Value(std::int32_t{-1}),
        Value(std::int32_t{256}),
        Value(std::numeric_limits<std::int32_t>::min()),
        Value(std::numeric_limits<std::int32_t>::max()),
        Value(0.0),
        Value(1.0),
        Value(-2.2),
        Value(-0.0),
        Value(std::numeric_limits<double>::infinity()),
        Value(""),
        Value("Rostam \xc3\xa9"),
        Value(std::string(300, 'x')),
        Value(std::string(70000, 'y')),
        Value(ValueList{}),
        Value(ValueList{Value(std::uint8_t{1}), Value("a"), Value(ValueList{Value(2.5)})}),
        Value(ValueMap{}),
        Value(ValueMap{{"z", Value(1.0)}, {"a", Value(std::uint8_t{2})}, {"m", Value("x")}}),
    };
    for (const Value& v : cases) {
        platform::ValueLimits roomy;
        roomy.maxBytes = 1 << 20;
        auto decoded = decodeValue(encodeValue(v), nullptr, roomy);
        ASSERT_TRUE(decoded) << v.debugString();
        EXPECT_EQ(decoded->kind(), v.kind()) << v.debugString();
        EXPECT_EQ(*decoded, v);
    }
    // -0.0 == 0.0 as doubles, so check the sign survived too.
    EXPECT_TRUE(std::signbit(*roundTrip(Value(-0.0)).asDouble()));
    EXPECT_TRUE(std::isnan(*roundTrip(Value(std::nan(""))).asDouble()));
}

TEST(ValueCodec, WritesExplicitWidths) {
    struct Case {
        Value value;
        std::string wire;
    };
    const Case cases[] = {
        // Whole doubles stay float64: a rope at the centre must not arrive as an int.
        {Value(0.0), bytes({0xcb, 0, 0, 0, 0, 0, 0, 0, 0})},
        {Value(1.0), bytes({0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0})},
        {Value(std::int32_t{0}), bytes({0xd2, 0, 0, 0, 0})},
        {Value(std::int32_t{-2}), bytes({0xd2, 0xff, 0xff, 0xff, 0xfe})},
        {Value(std::uint8_t{5}), bytes({0x05})},
        {Value(std::uint8_t{200}), bytes({0xcc, 0xc8})},
        {Value(true), bytes({0xc3})},
        {Value(), bytes({0xc0})},
        {Value("ab"), bytes({0xa2, 'a', 'b'})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(encodeValue(c.value)), hex(c.wire)) << c.value.debugString();
    }
}

TEST(ValueCodec, ProtocolPageExampleBytes) {
    // The example frame of docs/room-protocol.md, byte for byte: key order and the float64.
    const Value frame(ValueMap{
        {"op", Value("msg")},
        {"message", Value(ValueMap{{"type", Value("in_match")},
                                   {"data", Value(ValueMap{{"ropePosition", Value(0.0)}})}})},
    });
    EXPECT_EQ(hex(encodeValue(frame)),
              "82 a2 6f 70 a3 6d 73 67 a7 6d 65 73 73 61 67 65 82 a4 74 79 70 65 a8 69 6e 5f 6d "
              "61 74 63 68 a4 64 61 74 61 81 ac 72 6f 70 65 50 6f 73 69 74 69 6f 6e cb 00 00 00 "
              "00 00 00 00 00");
}

TEST(ValueCodec, TellsByteFromIntByValueWhateverTheEncoding) {
    struct Case {
        std::string wire;
        Value::Kind kind;
        std::int32_t number;
    };
    const Case cases[] = {
        {bytes({0x07}), Value::Kind::Byte, 7},                 // positive fixint
        {bytes({0xcc, 0xff}), Value::Kind::Byte, 255},         // uint8
        {bytes({0xcd, 0x00, 0x05}), Value::Kind::Byte, 5},     // uint16, small value
        {bytes({0xd2, 0, 0, 0, 0x01}), Value::Kind::Byte, 1},  // int32, small value
        {bytes({0xcd, 0x01, 0x00}), Value::Kind::Int, 256},    // uint16
        {bytes({0xff}), Value::Kind::Int, -1},                 // negative fixint
        {bytes({0xd0, 0x80}), Value::Kind::Int, -128},         // int8
        {bytes({0xce, 0x7f, 0xff, 0xff, 0xff}), Value::Kind::Int, 2147483647},
        {bytes({0xd3, 0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0}), Value::Kind::Int, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        auto v = decodeValue(c.wire);
        ASSERT_TRUE(v) << hex(c.wire);
        EXPECT_EQ(v->kind(), c.kind) << hex(c.wire);
        // An int field reads a byte as well, so a peer's small int is never lost.
        EXPECT_EQ(v->asInt(), c.number) << hex(c.wire);
        EXPECT_EQ(v->asByte().has_value(), c.kind == Value::Kind::Byte) << hex(c.wire);
        EXPECT_FALSE(v->asDouble()) << hex(c.wire);
    }
    // Our own small int arrives as a byte by this rule, and is still read as an int.
    const Value small = roundTrip(Value(std::int32_t{3}));
    EXPECT_EQ(small.kind(), Value::Kind::Byte);
    EXPECT_EQ(small.asInt(), 3);

    auto f32 = decodeValue(bytes({0xca, 0x3f, 0x80, 0, 0}));  // float32 1.0 widens
    ASSERT_TRUE(f32);
    EXPECT_EQ(f32->asDouble(), 1.0);
    EXPECT_FALSE(f32->asInt());
}

TEST(ValueCodec, RejectsHostileInputWithoutCrashing) {
    const ValueList deep32 = [] {
        Value v = Value(ValueList{});
        for (int i = 1; i < 32; ++i)
            v = Value(ValueList{v});
        return *v.asList();
    }();
    const std::string nested32 = encodeValue(Value(deep32));
    ASSERT_TRUE(decodeValue(nested32));
    const std::string nested33 = bytes({0x91}) + nested32;

    struct Case {
        const char* what;
        std::string wire;
    };
    const Case cases[] = {
        {"empty", ""},
        {"trailing bytes", bytes({0xc3, 0xc3})},
        {"reserved marker", bytes({0xc1})},
        {"uint32 beyond int32", bytes({0xce, 0x80, 0, 0, 0})},
        {"int64 below int32", bytes({0xd3, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff})},
        {"uint64", bytes({0xcf, 0, 0, 0, 1, 0, 0, 0, 0})},
        {"bin", bytes({0xc4, 0x01, 0x41})},
        {"empty bin", bytes({0xc4, 0x00})},
        {"fixext", bytes({0xd4, 0x01, 0x00})},
        {"integer map key", bytes({0x81, 0x01, 0xc3})},
        {"repeated key", bytes({0x82, 0xa1, 'a', 0xc3, 0xa1, 'a', 0xc2})},
        {"forged array count", bytes({0xdd, 0xff, 0xff, 0xff, 0xff, 0xc0})},
        {"forged map count", bytes({0xdf, 0xff, 0xff, 0xff, 0xff})},
        {"forged string length", bytes({0xdb, 0x7f, 0xff, 0xff, 0xff, 'a'})},
        {"too deep", nested33},
        {"far too deep", std::string(60000, '\x91') + bytes({0xc0})},
        {"oversized", std::string(65537, '\xc0')},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeValue(c.wire, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // Every cut-short prefix of a real frame is rejected.
    const std::string frame = encodeValue(Value(ValueMap{
        {"type", Value("match_finished")},
        {"data", Value(ValueMap{{"winnerTeam", Value(std::uint8_t{2})},
                                {"earnedXp", Value("40")},
                                {"list", Value(ValueList{Value(1.5), Value(std::int32_t{-9})})}})},
    }));
    for (std::size_t len = 0; len < frame.size(); ++len) {
        EXPECT_FALSE(decodeValue(frame.substr(0, len))) << "prefix of " << len;
    }
}

// The reason given for a bad frame: a broken stream (cut short, a forged count, the reserved
// marker, nesting far too deep) wins over trailing bytes, which win over a value the room
// refuses, wherever in the frame each one stands; among refusals the first one counts.
TEST(ValueCodec, ReportsTheBreakBeforeTheRefusal) {
    const std::string open33 = std::string(32, '\x91') + bytes({0x90});  // one level too deep
    const std::string open34 = std::string(33, '\x91') + bytes({0x90});  // two levels
    struct Case {
        const char* what;
        std::string wire;
        const char* reason;
    };
    const Case cases[] = {
        {"bin, then cut short", bytes({0x92, 0xc4, 0x00, 0xa3, 'a'}), "input cut short"},
        {"bin, then trailing bytes", bytes({0x91, 0xc4, 0x00, 0xc0}), "bytes after the value"},
        {"bin, then the reserved marker", bytes({0x92, 0xc4, 0x00, 0xc1}),
         "malformed msgpack: parse error"},
        {"bin, then a forged count", bytes({0x92, 0xc4, 0x00, 0xdc, 0xff, 0xff}),
         "element count beyond the input"},
        {"a key that is a list holding a bin", bytes({0x81, 0x91, 0xc4, 0x00, 0xc0}),
         "map key is not a string"},
        {"a wide integer before a repeated key",
         bytes({0x83, 0xa1, 'a', 0xce, 0x80, 0, 0, 0, 0xa1, 'a', 0xc0, 0xa1, 'b', 0xc4, 0x00}),
         "integer out of the signed 32-bit range"},
        {"one level too deep", open33, "nested too deeply"},
        {"one level too deep, then trailing bytes", open33 + bytes({0xc0}),
         "bytes after the value"},
        {"two levels too deep, then trailing bytes", open34 + bytes({0xc0}), "nested too deeply"},
        {"a cut-short ext", bytes({0xd6, 0x01, 0x00}), "input cut short"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeValue(c.wire, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

// The widest map a frame can hold: distinct short keys, each with a nil, up to the size limit.
// Written by hand, because building it through ValueMap would itself look up every key.
static std::string widestMapFrame(std::size_t* keys) {
    std::string body;
    std::size_t n = 0;
    for (;; ++n) {
        char key[8];
        const int len = std::snprintf(key, sizeof key, "%zx", n);
        std::string entry(1, static_cast<char>(0xa0 + len));
        entry.append(key, static_cast<std::size_t>(len));
        entry += static_cast<char>(0xc0);
        if (3 + body.size() + entry.size() > 65536) break;
        body += entry;
    }
    *keys = n;
    return bytes({0xde, static_cast<int>(n >> 8), static_cast<int>(n & 0xff)}) + body;
}

// A frame of one wide map used to cost a search of every earlier key per key; 112 of them
// stalled a server's every battle for seconds. The case's time limit is the probe.
TEST(ValueCodec, WideMapsDecodeInLinearTime) {
    std::size_t keys = 0;
    const std::string wire = widestMapFrame(&keys);
    ASSERT_GT(keys, 10000u);
    for (int frame = 0; frame < 112; ++frame) {
        auto decoded = decodeValue(wire);
        ASSERT_TRUE(decoded);
        const ValueMap& map = *decoded->asMap();
        ASSERT_EQ(map.size(), keys);
        EXPECT_EQ(map.entries().front().first, "0");
    }
    // The duplicate check still sees a key repeated far from its first use: the last entry
    // becomes a second "0".
    char last[8];
    const int lastLength = std::snprintf(last, sizeof last, "%zx", keys - 1);
    std::string repeated = wire.substr(0, wire.size() - static_cast<std::size_t>(lastLength) - 2);
    repeated += bytes({0xa1, '0', 0xc0});
    std::string error;
    EXPECT_FALSE(decodeValue(repeated, &error));
    EXPECT_EQ(error, "repeated map key");
}

TEST(ValueReaders, FailSoftlyOnMissingOrWrongType) {
    const ValueMap m{
        {"rope", Value(1.0)},
        {"team", Value(std::uint8_t{2})},
        {"mode", Value(std::int32_t{300})},
        {"time", Value("25")},
        {"bad", Value("2x")},
        {"ok", Value(true)},
        {"data", Value(ValueMap{})},
        {"list", Value(ValueList{})},
    };
    EXPECT_EQ(m.doubleAt("rope"), 1.0);
    EXPECT_FALSE(m.doubleAt("team"));  // an integer is never a double
    EXPECT_FALSE(m.byteAt("rope"));
    EXPECT_FALSE(m.byteAt("mode"));  // an int is not a byte
    EXPECT_EQ(m.intAt("team"), 2);
    EXPECT_EQ(m.numberStringAt("time"), 25);
    EXPECT_FALSE(m.numberStringAt("bad"));
    EXPECT_FALSE(m.stringAt("team"));
    EXPECT_FALSE(m.boolAt("missing"));
    EXPECT_FALSE(m.boolAt("team"));
    EXPECT_TRUE(m.mapAt("data"));
    EXPECT_FALSE(m.mapAt("list"));
    EXPECT_TRUE(m.listAt("list"));
    EXPECT_FALSE(m.listAt("data"));
}

TEST(ValueReaders, NumberStrings) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> number;
    };
    const Case cases[] = {
        {"0", 0},
        {"25", 25},
        {"-1", -1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseNumberString(c.text), c.number) << c.text;
}

TEST(ValueMapOrder, KeepsInsertionOrderAndReplacesInPlace) {
    ValueMap m;
    m.set("type", Value("x")).set("data", Value(ValueMap{})).set("type", Value("y"));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.entries()[0].first, "type");
    EXPECT_EQ(*m.stringAt("type"), "y");
    EXPECT_EQ(m.entries()[1].first, "data");
    EXPECT_TRUE(m.erase("type"));
    EXPECT_FALSE(m.erase("type"));
    EXPECT_EQ(m.entries()[0].first, "data");
}
