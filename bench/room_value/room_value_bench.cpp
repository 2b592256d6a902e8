// What the room value codec costs per frame: a tap as a client sends it, a room state as the
// server sends it after every change, their encoding, and the widest map a hostile client can
// pack into one frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/room/value/value_codec.h"

namespace {

using platform::Value;
using platform::ValueList;
using platform::ValueMap;

Value tapFrame() {
    return ValueMap{
        {"op", "msg"},
        {"message", ValueMap{{"type", "in_match"},
                             {"data", ValueMap{{"battleId", "b1234567890"}, {"playerId", "p1"}}}}}};
}

Value stateFrame() {
    ValueList players;
    for (int i = 0; i < 2; ++i) {
        players.push_back(ValueMap{{"playerId", i == 0 ? "p1" : "p2"},
                                   {"name", "a player's name"},
                                   {"team", static_cast<std::uint8_t>(i + 1)},
                                   {"level", std::int32_t{12}},
                                   {"ready", true},
                                   {"boosters", ValueList{"0", "1", "2"}}});
    }
    return ValueMap{{"op", "state"},
                    {"state", ValueMap{{"battleId", "b1234567890"},
                                       {"phase", std::uint8_t{2}},
                                       {"ropePosition", 0.25},
                                       {"secondsLeft", std::int32_t{41}},
                                       {"players", std::move(players)}}}};
}

void DecodeATap(benchmark::State& state) {
    const std::string wire = platform::encodeValue(tapFrame());
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::decodeValue(wire));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(DecodeATap);

void DecodeARoomState(benchmark::State& state) {
    const std::string wire = platform::encodeValue(stateFrame());
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::decodeValue(wire));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(DecodeARoomState);

void EncodeATap(benchmark::State& state) {
    const Value tap = tapFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::encodeValue(tap));
}
BENCHMARK(EncodeATap);

void EncodeARoomState(benchmark::State& state) {
    const Value room = stateFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::encodeValue(room));
}
BENCHMARK(EncodeARoomState);

// A frame of one map as wide as the frame size allows (distinct short keys, each a nil): what
// a hostile client can make the server decode per frame. Linear in the keys.
void DecodeTheWidestMap(benchmark::State& state) {
    std::string body;
    std::size_t keys = 0;
    for (;; ++keys) {
        char key[8];
        const int len = std::snprintf(key, sizeof key, "%zx", keys);
        std::string entry(1, static_cast<char>(0xa0 + len));
        entry.append(key, static_cast<std::size_t>(len));
        entry += static_cast<char>(0xc0);
        if (3 + body.size() + entry.size() > 65536) break;
        body += entry;
    }
    std::string wire = {static_cast<char>(0xde), static_cast<char>(keys >> 8),
                        static_cast<char>(keys & 0xff)};
    wire += body;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::decodeValue(wire));
    state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(DecodeTheWidestMap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
