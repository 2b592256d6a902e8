// The cost of one headless frame: a scene of 500 objects (world sprites and UI widgets, some
// with per-frame steps) and 50 running timer tasks. Reports the median in microseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/button.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/sprite_renderer.h"
#include "engine/task_scheduler.h"
#include "engine/text.h"

namespace {

// A small per-frame step, like a scenery component moving its object.
class Drift : public engine::Component {
public:
    void update() override {
        auto p = gameObject().position();
        gameObject().setPosition(p.x + static_cast<float>(deltaTime()) * 0.1f, p.y);
    }
};

// A component whose task ticks like a match clock or a booster timer.
class Ticker : public engine::Component {
public:
    int ticks = 0;
    void start() override { startTask(run()); }
    engine::Task run() {
        for (;;) {
            co_await engine::wait(0.25);
            ++ticks;
        }
    }
};

std::unique_ptr<engine::Engine> makeScene(bool draw) {
    auto engine = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessBackend>());
    engine->setDrawEveryFrame(draw);
    auto& world = engine->createObject("World");
    for (int i = 0; i < 250; ++i) {
        auto& o = engine->createObject("sprite" + std::to_string(i), &world);
        o.setPosition(static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 6);
        o.addComponent<engine::SpriteRenderer>().setSprite("art/piece");
        if (i % 5 == 0) o.addComponent<Drift>();
    }
    auto& canvas = engine->createUiObject("Canvas");
    for (int i = 0; i < 248; ++i) {
        auto& o = engine->createUiObject("widget" + std::to_string(i), &canvas);
        o.rect()->place(
            {0, 1},
            {static_cast<float>(40 + (i % 16) * 110), static_cast<float>(-40 - (i / 16) * 60)},
            {100, 50});
        o.addComponent<engine::Image>();
        if (i % 4 == 0) o.addComponent<engine::Button>();
        if (i % 3 == 0) o.addComponent<engine::Text>().setText("label");
        if (i < 50) o.addComponent<Ticker>();
    }
    engine->runFrame();  // starts run, tasks begin
    return engine;
}

void frame(benchmark::State& state, bool draw) {
    auto engine = makeScene(draw);
    for (auto _ : state)
        engine->runFrame();
    state.counters["tasks"] = static_cast<double>(engine->scheduler().runningCount());
}

void BM_HeadlessFrame(benchmark::State& state) {
    frame(state, false);
}
// The same frame when the draw list is built too (what a real window adds before rendering).
void BM_FrameWithDrawList(benchmark::State& state) {
    frame(state, true);
}

}  // namespace

BENCHMARK(BM_HeadlessFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithDrawList)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
