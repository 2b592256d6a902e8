// scene-viewer SCENE [--data-dir DIR] [--boosters 0,1,2,3] [--heroes KEY[,tutorial]]
//              [--frame-log FILE]
//
// F3 shows the frame-time overlay (fps, the frame's work in ms, draw commands); --frame-log writes
// every frame's times to a CSV file for a closer look. Opens one scene of the game in a window, for
// looking at a layout while the screens that lead to it do not exist yet. The scene reloads by
// itself when its layout file changes, so a layout can be edited with the window open.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/registry/register_game.h"
#include "app/sandbox/register_sandbox.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "game/match/bot_match_sample.h"
#include "game/screens/heroes/hero_sample.h"
#include "game/state/config/config.h"
#include "platform/device/device.h"

namespace {

std::optional<std::filesystem::file_time_type> changedAt(const engine::ContentPaths& content,
                                                         const std::string& scene) {
    auto path = content.find("scenes/" + scene + ".json");
    if (!path) return std::nullopt;
    std::error_code ec;
    auto time = std::filesystem::last_write_time(*path, ec);
    if (ec) return std::nullopt;
    return time;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Opens one scene of the game in a window."};
    std::string scene;
    std::string dataDir;
    cli.add_option("SCENE", scene, "scene name, e.g. Sandbox")->required();
    cli.add_option("--data-dir", dataDir, "where the game's save files are read");
    std::string boosters;
    cli.add_option("--boosters", boosters,
                   "bot match sample: store a sample profile in the data directory (if it has "
                   "none) and hand over these booster ids, e.g. 0,1,2,3");
    std::string heroes;
    cli.add_option("--heroes", heroes,
                   "hero screens sample: a profile and heroes in every state, and the page's "
                   "hero handed over: KEY[,tutorial], e.g. boy or boy,tutorial");
    std::string frameLog;
    cli.add_option("--frame-log", frameLog, "write every frame's times to this CSV file");
    CLI11_PARSE(cli, argc, argv);

    // Deployment settings: the built-in defaults, overridden by settings.json beside us.
    game::installConfigFrom(platform::executableDirectory());
    engine::ContentPaths content = engine::ContentPaths::defaults();
    engine::sdl::SdlBackendOptions window;
    window.title = "Quorvi - " + scene;
    auto backend = engine::sdl::SdlBackend::create(
        content, std::make_unique<engine::HeadlessAudio>(content), window);
    if (!backend) return 1;

    engine::EngineOptions options;
    options.content = content;
    engine::Engine engine(std::move(backend), options);
    game::registerGame(engine, {dataDir});
    game::registerSandbox(engine);
    if (!frameLog.empty() && !engine.frameStats().setLogFile(frameLog)) {
        std::fprintf(stderr, "scene-viewer: cannot write %s\n", frameLog.c_str());
        return 2;
    }
    if (cli.count("--boosters") && !game::prepareBotMatchSample(boosters)) {
        std::fprintf(stderr, "scene-viewer: --boosters wants ids like 0,1,3\n");
        return 2;
    }
    if (cli.count("--heroes") && !game::prepareHeroScreensSample(heroes)) {
        std::fprintf(stderr,
                     "scene-viewer: --heroes wants a hero key, then ,tutorial or nothing\n");
        return 2;
    }
    if (!engine.scenes().load(scene)) {
        std::fprintf(stderr, "scene-viewer: cannot open scene \"%s\"\n", scene.c_str());
        return 1;
    }
    auto seen = changedAt(content, scene);
    double nextCheck = 0;
    while (!engine.quitRequested()) {
        engine.runFrame();
        if (engine.time() < nextCheck) continue;
        nextCheck = engine.time() + 0.5;
        auto now = changedAt(content, scene);
        if (now && now != seen) {
            seen = now;
            engine::logInfo("scene-viewer: layout changed, reloading " + scene);
            engine.scenes().reload();
        }
    }
    return 0;
}
