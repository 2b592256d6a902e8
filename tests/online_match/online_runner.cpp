// online_runner: one headless game client, for tests that need two real clients in two
// processes. It plays the way a person would, on frames paced by the wall clock:
//
//     online_runner --api http://127.0.0.1:PORT/api --ws ws://127.0.0.1:PORT/ws
//                   --data-dir DIR --name ann --buy 1 --booster 1@25 --report ann.json
//
// It registers NAME (password "secret1") from this device, opens the game at its first screen,
// waits for the filled main menu, opens the booster panel, buys the --buy boosters, searches,
// taps about eight times a second once the match runs, plays each --booster ID@CLOCK when the
// clock shows CLOCK or less, reads the result panel, waits until the stored profile is the
// server's, and writes what it saw and stored as JSON. Exit status 0 when it got that far.
// With --shots DIR it also draws the search, the found rival, the running match and the
// result into DIR/search.png, found.png, match.png and result.png.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/registry/register_game.h"
#include "engine/headless/harness.h"
#include "engine/sdl/font_cache.h"
#include "engine/sdl/offscreen_canvas.h"
#include "game/match/online/game_connection.h"
#include "game/online/connection/connection.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_state.h"
#include "game/state/records/records_json.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"

namespace {

using nlohmann::json;

struct Planned {
    int id = 0;
    int atClock = 0;
    bool done = false;
};

template <class Reply, class Send>
std::optional<Reply> await(engine::Harness& game, Send send) {
    std::optional<Reply> reply;
    bool failed = false;
    send([&](Reply r) { reply = std::move(r); }, [&](game::WebApiError) { failed = true; });
    game.runUntilWall([&] { return reply.has_value() || failed; }, 30);
    return reply;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"A headless game client that plays one online match."};
    std::string api, ws, dataDir, name, reportPath;
    std::vector<int> buy;
    std::vector<std::string> boosterTexts;
    double timeout = 150;
    cli.add_option("--api", api)->required();
    cli.add_option("--ws", ws)->required();
    cli.add_option("--data-dir", dataDir)->required();
    cli.add_option("--name", name)->required();
    cli.add_option("--report", reportPath)->required();
    cli.add_option("--buy", buy, "booster ids to buy in the booster panel");
    cli.add_option("--booster", boosterTexts, "ID@CLOCK: play a booster at that clock value");
    cli.add_option("--timeout", timeout, "wall seconds for the whole road");
    std::string shots;
    cli.add_option("--shots", shots, "a folder for pictures of the road");
    CLI11_PARSE(cli, argc, argv);
    std::vector<Planned> planned;
    for (const std::string& t : boosterTexts) {
        const auto at = t.find('@');
        if (at == std::string::npos) return 2;
        planned.push_back({std::stoi(t.substr(0, at)), std::stoi(t.substr(at + 1))});
    }

    json report{{"name", name}, {"ok", false}};
    auto write = [&] { std::ofstream(reportPath) << report.dump(1); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    auto left = [&] {
        return std::max(
            1.0,
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
    };
    auto fail = [&](const std::string& why) {
        report["failure"] = why;
        write();
        std::fprintf(stderr, "online_runner %s: %s\n", name.c_str(), why.c_str());
        return 1;
    };

    game::Config config;
    config.mainUrl = api;
    config.wsUrl = ws;
    const std::string base = api.substr(0, api.rfind("/api"));
    config.internetCheckUrl = base + "/";
    config.webSiteUrl = base;
    game::Config::install(config);
    engine::Harness game({.setup = [&](engine::Engine& e) { game::registerGame(e, {dataDir}); }});
    std::unique_ptr<engine::sdl::FontCache> fonts;
    if (!shots.empty()) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
        fonts = std::make_unique<engine::sdl::FontCache>();
    }
    auto shot = [&](const char* what) {
        if (!fonts) return;
        engine::sdl::OffscreenCanvas canvas(engine::ContentPaths::defaults(), *fonts);
        canvas.draw(game.drawList());
        canvas.savePng(shots + "/" + what + ".png");
    };
    game::WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));

    // A player of this device who already has an account, as the road from a reinstall.
    await<game::VersionCheckResponse>(game, [&](auto ok, auto err) {
        game::WebApi::post<game::VersionCheckResponse>(
            game::endpoints::kVersionCheck,
            game::VersionCheckBody{platform::applicationVersion(), platform::deviceId()}, ok, err);
    });
    auto login = await<game::LoginResponse>(game, [&](auto ok, auto err) {
        game::WebApi::post<game::LoginResponse>(
            game::endpoints::kRegister,
            game::registeredUser{platform::deviceId(), name, "secret1", "", ""}, ok, err);
    });
    if (!login || !login->ok()) return fail("no account");
    game::LocalStorage::saveAuthData([] {}, login->token, true, false, true);

    if (!game.open("FirstLoading")) return fail("no first screen");
    auto menu = [&] { return game.find<game::MainMenuController>("MainMenuController"); };
    if (!game.runUntilWall(
            [&] { return game.sceneName() == "MainMenu" && menu() && menu()->filled(); }, left()))
        return fail("no filled menu, at " + game.sceneName());
    if (!game.runUntilWall([&] { return game.interactable("playBtn"); }, left()))
        return fail("the play button never came");
    const auto startProfile = game::LocalStorage::readPlayerData();
    report["coinBefore"] = startProfile ? startProfile->player.coin : -1;
    game.press("playBtn");
    game.runWallSeconds(0.6);
    for (int id : buy)
        if (!game.press("buyBooster" + std::to_string(id))) return fail("no booster button");
    report["bought"] = buy.size();
    if (!game.press("boosterPlayBtn")) return fail("no booster play button");

    if (!game.runUntilWall([&] { return game.sceneName() == "MatchMaking"; }, left()))
        return fail("no search");
    game.runWallSeconds(1.5);
    if (!game.active("rivalAnimation")) shot("search");
    if (!game.runUntilWall([&] { return game.active("rivalAnimation"); }, left()))
        return fail("no rival");
    report["foundRival"] = game.text("rivalUsernameTxt");
    game.runWallSeconds(1.2);
    if (game.sceneName() == "MatchMaking") shot("found");
    if (!game.runUntilWall([&] { return game.sceneName() == "Game"; }, left()))
        return fail("no match");
    auto match = [&] { return game.find<game::GameConnection>("GameConnection"); };
    if (!game.runUntilWall([&] { return match() && match()->isGameStarted(); }, left()))
        return fail("the match never started");

    bool frozen = false;
    int taps = 0;
    bool shotMatch = false;
    // The wall-clock moment (ms since the epoch, shared by both runners' processes) of the
    // frame in which the clock first showed 00:00, and whether the time-out was reported by the
    // result's frame: the two windows' clocks follow the server's and meet it within a frame.
    std::int64_t clockZeroAtMs = -1;
    bool timesUpBeforeResult = false;
    // The server's last second and its result may come in one frame.
    auto watchClock = [&] {
        if (clockZeroAtMs < 0 && game.text("countDownText") == "00:00")
            clockZeroAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        timesUpBeforeResult = timesUpBeforeResult || match()->isTimesUp();
    };
    while (!game.active("GameResultImage")) {
        if (!shotMatch && match()->time() <= 17) {
            shot("match");
            shotMatch = true;
        }
        if (std::chrono::steady_clock::now() > deadline) return fail("no result");
        frozen = frozen || game.active("pullIce");
        if (game.interactable("pullBtn") && game.press("pullBtn")) ++taps;
        for (Planned& p : planned)
            if (!p.done && match()->time() <= p.atClock) {
                p.done = game.press("booster" + std::to_string(p.id + 1));
            }
        // About eight taps a second, the clock watched in every frame between them.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
        game.runUntilWall(
            [&] {
                watchClock();
                return std::chrono::steady_clock::now() >= next;
            },
            1);
    }
    report["taps"] = taps;
    report["clockZeroAtMs"] = clockZeroAtMs;
    report["timesUp"] = timesUpBeforeResult;
    report["frozen"] = frozen;
    report["finalRope"] = game.x("Rope");
    report["victory"] = game.active("victoryTitle");
    report["defeat"] = game.active("defeatTitle");
    report["playerFlag"] = game.active("playerWinnerFlag");
    report["rivalFlag"] = game.active("rivalWinnerFlag");
    report["rivalName"] = game.text("rivalUsername");
    report["playerName"] = game.text("playerUsername");

    // The stored profile, once the background refresh has brought the server's.
    std::optional<game::Player> server;
    game.runUntilWall(
        [&] {
            auto reply = await<game::ProfileResponse>(game, [&](auto ok, auto err) {
                game::WebApi::get<game::ProfileResponse>(game::endpoints::kProfile, ok, err);
            });
            if (reply && reply->ok()) server = reply->player;
            const auto stored = game::LocalStorage::readPlayerData();
            return server && stored &&
                   game::toJsonText(stored->player) == game::toJsonText(*server);
        },
        15);
    const auto stored = game::LocalStorage::readPlayerData();
    report["stored"] = json::parse(stored ? game::toJsonText(stored->player) : "null");
    report["server"] = json::parse(server ? game::toJsonText(*server) : "null");
    game.runWallSeconds(6);  // the counters
    report["earnedCoin"] = game.text("earnedCoin");
    shot("result");
    report["ok"] = true;
    write();
    return 0;
}
