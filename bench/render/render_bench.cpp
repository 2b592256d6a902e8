// The bot match drawn by the real SDL renderer in a 1920 x 1080 window: a scripted player taps
// eight times a second and uses all four boosters while the bot pulls, for some seconds of
// frames as fast as they come (no vsync, no pacing). Reports the median and the 99th
// percentile of the frame time (input to present) and the draw commands per frame.
//
// Needs a display; on a machine without one, run it under Xvfb:
//     xvfb-run -s "-screen 0 1920x1080x24" build-release/bin/bench_render [--seconds 10]
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <spdlog/spdlog.h>

#include "app/registry/register_game.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "game/match/bot_match_sample.h"
#include "game/match/game_connection_with_bot.h"

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

engine::Button* button(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = e.find(name);
    return o ? o->getComponent<engine::Button>() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Frame times of the bot match drawn by the SDL renderer at 1920 x 1080."};
    double seconds = 10;
    std::string frameLog;
    cli.add_option("--seconds", seconds, "seconds of frames to measure (after the intro)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--frame-log", frameLog, "also write every frame's times to this CSV file");
    CLI11_PARSE(cli, argc, argv);

    const auto dataDir = std::filesystem::temp_directory_path() /
                         ("quorvi-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    engine::ContentPaths content = engine::ContentPaths::defaults();
    engine::sdl::SdlBackendOptions window;
    window.title = "Quorvi - render benchmark";
    window.width = 1920;
    window.height = 1080;
    window.unpaced = true;
    auto backend = engine::sdl::SdlBackend::create(
        content, std::make_unique<engine::HeadlessAudio>(content), window);
    if (!backend) {
        std::fprintf(stderr, "bench_render: no window (no display? try xvfb-run)\n");
        return 1;
    }
    engine::EngineOptions options;
    options.content = content;
    engine::Engine engine(std::move(backend), options);
    engine::LogCapture quiet;
    spdlog::set_level(spdlog::level::warn);  // the match's report finds no server: no matter
    game::registerGame(engine, {dataDir});
    game::prepareBotMatchSample(std::vector<std::int32_t>{0, 1, 2, 3});
    if (!frameLog.empty() && !engine.frameStats().setLogFile(frameLog)) {
        std::fprintf(stderr, "bench_render: cannot write %s\n", frameLog.c_str());
        return 1;
    }
    if (!engine.scenes().load("GameWithBot")) return 1;
    auto* match = engine.find("GameConnectionWithBot")->getComponent<game::GameConnectionWithBot>();
    while (!match->isGameStarted() && !engine.quitRequested())
        engine.runFrame();

    std::vector<double> frameMs;
    std::vector<double> draws;
    const double start = engine.time();
    double nextTap = 0;
    bool used[4] = {};
    const auto wallStart = std::chrono::steady_clock::now();
    while (!engine.quitRequested() &&
           std::chrono::steady_clock::now() - wallStart < std::chrono::duration<double>(seconds)) {
        const double t = engine.time() - start;
        if (engine::Button* pull = button(engine, "pullBtn"); pull && t >= nextTap) {
            pull->click();
            nextTap += 1.0 / 8;
        }
        for (int i = 0; i < 4; ++i)
            if (engine::Button* b = button(engine, "booster" + std::to_string(i + 1));
                b && !used[i] && t >= 0.5 + 0.5 * i)
                used[i] = b->click();
        const auto before = std::chrono::steady_clock::now();
        engine.runFrame();
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
                .count());
        draws.push_back(static_cast<double>(engine.frameStats().lastDrawCommands()));
    }
    engine.frameStats().setLogFile("");
    std::filesystem::remove_all(dataDir);

    std::printf("frames %zu in %.1f s (the match %s)\n", frameMs.size(), seconds,
                match->isMatchFinished() ? "finished on the way" : "still running");
    std::printf("frame time  median %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile(frameMs, 0.5),
                percentile(frameMs, 0.99), percentile(frameMs, 1.0));
    std::printf("draw commands per frame  median %.0f\n", percentile(draws, 0.5));
    return 0;
}
