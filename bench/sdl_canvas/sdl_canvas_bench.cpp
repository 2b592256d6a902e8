// What drawing a finished screen costs the software renderer (the fallback when no accelerated
// renderer exists, and the screenshot tool): the Sandbox's frame drawn into a 1920 x 1080
// image, with warm caches (every frame after the first) and cold ones (a new canvas).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/registry/register_game.h"
#include "app/sandbox/register_sandbox.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/scene_manager.h"
#include "engine/sdl/font_cache.h"
#include "engine/sdl/offscreen_canvas.h"

namespace {

struct SandboxFrame {
    SandboxFrame() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_VIDEO);
        fonts = std::make_unique<engine::sdl::FontCache>();
        engine::Engine engine(std::make_unique<engine::HeadlessBackend>(content));
        game::registerGame(engine);
        game::registerSandbox(engine);
        engine.scenes().load("Sandbox");
        engine.runFrame();
        list = engine.buildDrawList();
    }
    engine::ContentPaths content = engine::ContentPaths::defaults();
    std::unique_ptr<engine::sdl::FontCache> fonts;
    engine::DrawList list;
};

SandboxFrame& frame() {
    static SandboxFrame f;
    return f;
}

void BM_SandboxWarm(benchmark::State& state) {
    auto& f = frame();
    engine::sdl::OffscreenCanvas canvas(f.content, *f.fonts);
    canvas.draw(f.list);
    for (auto _ : state)
        canvas.draw(f.list);
    state.counters["commands"] = static_cast<double>(f.list.commands.size());
}
BENCHMARK(BM_SandboxWarm)->Unit(benchmark::kMillisecond);

void BM_SandboxCold(benchmark::State& state) {
    auto& f = frame();
    for (auto _ : state) {
        engine::sdl::OffscreenCanvas canvas(f.content, *f.fonts);
        canvas.draw(f.list);
    }
}
BENCHMARK(BM_SandboxCold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
