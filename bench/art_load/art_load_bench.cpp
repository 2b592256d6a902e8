// How long the SVG art takes to rasterise: a screen opening pays this for every picture it
// shows, so a background or a hero that grows slow shows up here first.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kArt = std::filesystem::path(QUORVI_CONTENT_DIR) / "art";

// Each iteration reads and decodes every file again, so disk access is part of the time. The
// surface is freed each round to keep memory level over many iterations. A file that fails to load
// ends the run with an error instead of timing the failure.
void rasterise(benchmark::State& state, const std::vector<std::string>& files) {
    for (auto _ : state) {
        for (const auto& f : files) {
            SDL_Surface* s = IMG_Load((kArt / f).string().c_str());
            if (!s) {
                state.SkipWithError(("cannot load " + f).c_str());
                return;
            }
            benchmark::DoNotOptimize(s->pixels);
            SDL_FreeSurface(s);
        }
    }
    // Items are pictures: 10 iterations over 9 files count as 90, which gives a rate in pictures
    // per second.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(files.size()));
}

void BM_ArenaBackground(benchmark::State& state) {
    rasterise(state, {"backgrounds/arena" + std::to_string(state.range(0)) + ".svg"});
}
// DenseRange includes both ends, so this makes six separate results, arena0.svg to arena5.svg.
BENCHMARK(BM_ArenaBackground)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_HeroParts(benchmark::State& state) {
    std::vector<std::string> files;
    for (const char* part : {"body", "head", "front_arm", "back_arm", "front_leg", "back_leg"}) {
        files.push_back(std::string("heroes/rostam/") + part + ".svg");
    }
    // With the prop, one iteration covers seven files; the reported time is for the whole hero,
    // not for one part.
    files.push_back("heroes/rostam/prop.svg");
    rasterise(state, files);
}
BENCHMARK(BM_HeroParts)->Unit(benchmark::kMillisecond);

void BM_MatchScreenPieces(benchmark::State& state) {
    rasterise(state, {"match/rope.svg", "match/pull_active.svg", "match/pull_disabled.svg",
                      "match/booster_extra_power.svg", "match/booster_freeze_pulling.svg",
                      "match/booster_reverse_time.svg", "match/booster_freeze_time.svg",
                      "match/clock_frame.svg", "match/result_panel.svg"});
}
BENCHMARK(BM_MatchScreenPieces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
