// One process plays the returning player's road again and again: the filled main menu, a bot
// match with all four boosters to its result panel, and back to the menu. Every frame runs
// headless at 1/60 s and is drawn, as in the game's window, by the SDL canvas on a software
// renderer, so the art and the texts are really rasterised and cached. Prints the
// resident memory after each round; a game that keeps nothing it no longer needs stays flat
// after the first rounds (the aim: under 2 MB of growth over rounds 3 to the last).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include "app/registry/register_game.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/font_cache.h"
#include "engine/sdl/offscreen_canvas.h"
#include "game/match/bot_match_sample.h"
#include "game/match/game_connection_with_bot.h"
#include "game/screens/main_menu/menu_sample.h"
#include "tools/screenshot/screenshot_backend.h"

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

engine::Button* button(engine::Engine& e, const std::string& name) {
    engine::GameObject* o = e.find(name);
    return o ? o->getComponent<engine::Button>() : nullptr;
}

class Road {
public:
    Road(engine::Engine& engine, engine::sdl::OffscreenCanvas& canvas, int drawEvery)
        : engine_(engine), canvas_(canvas), drawEvery_(drawEvery) {}

    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }

    void menu() {
        engine_.scenes().load("MainMenu");
        frames(180);
    }

    // The bot match from its intro to three seconds of the result panel.
    void botMatch() {
        game::prepareBotMatchSample(std::vector<std::int32_t>{0, 1, 2, 3});
        if (!engine_.scenes().load("GameWithBot")) return;
        engine::GameObject* o = engine_.find("GameConnectionWithBot");
        auto* match = o ? o->getComponent<game::GameConnectionWithBot>() : nullptr;
        if (!match) return;
        double start = -1;
        double nextTap = 0;
        bool used[4] = {};
        for (int guard = 0; guard < 60 * 60 && !match->isMatchFinished(); ++guard) {
            if (match->isGameStarted()) {
                if (start < 0) start = engine_.time();
                const double t = engine_.time() - start;
                if (engine::Button* pull = button(engine_, "pullBtn"); pull && t >= nextTap) {
                    pull->click();
                    nextTap += 1.0 / 8;
                }
                for (int i = 0; i < 4; ++i)
                    if (engine::Button* b = button(engine_, "booster" + std::to_string(i + 1));
                        b && !used[i] && t >= 0.5 + 2.0 * i)
                        used[i] = b->click();
            }
            frame();
        }
        frames(180);
    }

private:
    void frame() {
        engine_.runFrame();
        if (++count_ % drawEvery_ == 0) canvas_.draw(engine_.buildDrawList());
    }

    engine::Engine& engine_;
    engine::sdl::OffscreenCanvas& canvas_;
    int drawEvery_;
    long count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Resident memory over repeated rounds of menu, bot match, result and menu."};
    int rounds = 20;
    int drawEvery = 1;
    cli.add_option("--rounds", rounds, "rounds to play")->check(CLI::PositiveNumber);
    cli.add_option("--draw-every", drawEvery, "draw one frame in this many")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(cli, argc, argv);

    const auto dataDir = std::filesystem::temp_directory_path() /
                         ("quorvi-bench-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_memory: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<double> rss;
    {
        engine::LogCapture quiet;
        spdlog::set_level(
            spdlog::level::off);  // no server: the reports and the room fail, no matter
        engine::sdl::FontCache fonts;
        engine::ContentPaths content = engine::ContentPaths::defaults();
        engine::EngineOptions options;
        options.content = content;
        options.seed = 1;
        engine::Engine engine(std::make_unique<tools::ScreenshotBackend>(content, fonts), options);
        game::registerGame(engine, {dataDir});
        game::prepareBotMatchSample(std::vector<std::int32_t>{});
        game::prepareMainMenuSample("");
        engine::sdl::OffscreenCanvas canvas(content, fonts);
        Road road(engine, canvas, drawEvery);
        std::printf("round  RSS MB  sprite MB count    text MB count\n");
        std::printf("%5d  %6.1f  (before the first menu)\n", 0, residentMegabytes());
        for (int round = 1; round <= rounds; ++round) {
            road.menu();
            road.botMatch();
            road.menu();
            rss.push_back(residentMegabytes());
            const auto use = canvas.cacheUse();
            std::printf("%5d  %6.1f  %9.1f %5zu  %9.1f %5zu\n", round, rss.back(),
                        static_cast<double>(use.spriteBytes) / (1024.0 * 1024.0),
                        use.spriteTextures, static_cast<double>(use.textBytes) / (1024.0 * 1024.0),
                        use.textTextures);
            std::fflush(stdout);
        }
    }
    SDL_Quit();
    std::filesystem::remove_all(dataDir);
    if (rss.size() >= 3)
        std::printf("growth over rounds 3-%zu: %.1f MB\n", rss.size(), rss.back() - rss[2]);
    return 0;
}
