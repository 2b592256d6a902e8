// What one tap costs the game server before the sockets: decoding the client's frame, moving
// the battle and writing the two echo frames; and the widest frame a client can send.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/room/value/value_codec.h"
#include "server/game/battle.h"
#include "server/game/game_messages.h"

namespace {

using server::online::Battle;
using server::online::Fighter;
using server::online::TimePoint;

Fighter side(const char* id) {
    Fighter f;
    f.playerId = id;
    f.accountId = 1;
    f.pullStep = 1e-9;  // never reaches an end line
    return f;
}

void TapThroughTheBattle(benchmark::State& state) {
    Battle battle("b", side("p1"), side("p2"), TimePoint{});
    battle.ready(1, TimePoint{});
    battle.ready(2, TimePoint{});
    const std::string frame = platform::encodeValue(platform::ValueMap{
        {"op", "msg"},
        {"message", platform::ValueMap{{"type", "in_match"},
                                       {"data", platform::ValueMap{{"battleId", "b1234567890"},
                                                                   {"playerId", "p1"}}}}}});
    auto now = TimePoint{};
    for (auto _ : state) {
        // A tap every 67 ms of battle time keeps under the rate limit; the clock wraps before
        // the battle would time out.
        now += std::chrono::milliseconds(67);
        if (now > TimePoint{} + std::chrono::seconds(25)) {
            state.PauseTiming();
            battle = Battle("b", side("p1"), side("p2"), now);
            battle.ready(1, now);
            battle.ready(2, now);
            state.ResumeTiming();
        }
        auto decoded = platform::decodeValue(frame);
        benchmark::DoNotOptimize(decoded);
        battle.tap(1, now);
        for (const auto& e : battle.takeEvents())
            benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(
            server::online::messages::inMatchFrame(battle.ropeFor(1), battle.secondsLeft()));
        benchmark::DoNotOptimize(
            server::online::messages::inMatchFrame(battle.ropeFor(2), battle.secondsLeft()));
    }
}
BENCHMARK(TapThroughTheBattle);

}  // namespace

BENCHMARK_MAIN();
