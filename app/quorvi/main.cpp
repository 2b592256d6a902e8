// The game on a desktop: the SDL window, the whole game registered, the first screen opened,
// frames until the window closes.
//
//     quorvi [--data-dir DIR]     DIR holds the save files instead of the game's own directory,
//                                 so that two players can run side by side on one desktop
//     quorvi --version | --help
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "app/registry/register_game.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "game/state/config/config.h"
#include "platform/device/device.h"

int main(int argc, char** argv) {
    CLI::App cli{"Quorvi, a two-player tug-of-war."};
    std::string dataDir;
    cli.add_option("--data-dir", dataDir, "where the save files live (default: the game's own)");
    cli.add_flag_callback(
        "--version",
        [] {
            std::printf("quorvi %s\n", platform::applicationVersion().c_str());
            throw CLI::Success();
        },
        "print the version and stop");
    cli.footer(
        "In the game: Space pulls, 1-4 use the boosters, Esc is Back, F3 shows the frame-time\n"
        "overlay (frames per second, the frame's own work in ms without the wait for the\n"
        "display, draw commands). A settings.json beside the executable overrides the\n"
        "deployment settings; its \"frameTimeLog\": \"FILE\" writes every frame's times to FILE\n"
        "as CSV (frame,frame_ms,work_ms,draw_commands).");
    CLI11_PARSE(cli, argc, argv);
    if (!dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec || !std::filesystem::is_directory(dataDir)) {
            std::fprintf(stderr, "quorvi: cannot use %s as the data directory\n", dataDir.c_str());
            return 2;
        }
    }

    // Deployment settings: the built-in defaults, overridden by settings.json beside us.
    game::installConfigFrom(platform::executableDirectory());
    engine::ContentPaths content = engine::ContentPaths::defaults();
    auto backend =
        engine::sdl::SdlBackend::create(content, std::make_unique<engine::HeadlessAudio>(content));
    if (!backend) return 1;

    engine::EngineOptions options;
    options.content = content;
    options.seed = std::random_device{}();
    engine::Engine engine(std::move(backend), options);
    game::registerGame(engine, {dataDir});
    if (const std::string& log = game::Config::current().frameTimeLog;
        !log.empty() && !engine.frameStats().setLogFile(log))
        engine::logWarning("frame-time log " + log + " cannot be written");
    if (!engine.scenes().load(game::firstScene())) {
        engine::logError(std::string("cannot open the first scene ") + game::firstScene());
        return 1;
    }
    while (!engine.quitRequested())
        engine.runFrame();
    return 0;
}
