// screenshot SCENE OUT.png [--frames N | --seconds S] [--press NAME@SECONDS ...] [--data-dir DIR]
//            [--scroll NAME=PIXELS ...] [--enable NAME ...] [--frame-stats]
//            [--settings FILE] [--wall]
//
// Opens a scene headless, runs it for fixed 1/60 s frames (pressing objects by name on the
// way, to show a running match or an open popup), draws the last frame with the software
// renderer and writes it as a 1920 x 1080 PNG. Needs no display.
#include <SDL.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/registry/register_game.h"
#include "app/sandbox/register_sandbox.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/scroll_view.h"
#include "engine/sdl/font_cache.h"
#include "engine/sdl/offscreen_canvas.h"
#include "game/match/bot_match_sample.h"
#include "game/screens/heroes/hero_sample.h"
#include "game/screens/main_menu/menu_sample.h"
#include "game/screens/shop/shop_sample.h"
#include "game/state/config/config.h"
#include "press_schedule.h"
#include "screenshot_backend.h"

namespace {

// Gives the screen point a press should hit. An object with a rect gives the middle of its screen
// rectangle, any other object its world position turned into screen space, and an unknown name
// gives nothing, which the frame loop in main treats as a failed run.
std::optional<engine::Vec2> centreOf(engine::Engine& engine, const std::string& name) {
    engine::GameObject* o = engine.find(name);
    if (!o) return std::nullopt;
    if (o->rect()) {
        engine::RectF r = o->rect()->screenRect();
        return engine::Vec2{r.x + r.w / 2, r.y + r.h / 2};
    }
    engine::Vec3 p = o->worldPosition();
    // The first camera found does the conversion. Without one, the fallback puts the world origin
    // at the middle of the reference screen, lets 10 world units fill its height and flips y: p.y
    // = 5 gives kReferenceHeight / 2 - 5 * kReferenceHeight / 10 = 0, the top edge.
    if (auto* camera = engine.findFirst<engine::Camera>()) return camera->worldToScreen({p.x, p.y});
    return engine::Vec2{engine::kReferenceWidth / 2 + p.x * engine::kReferenceHeight / 10,
                        engine::kReferenceHeight / 2 - p.y * engine::kReferenceHeight / 10};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Renders a scene headless into a 1920 x 1080 PNG."};
    std::string scene;
    std::string out;
    int frames = 1;
    double seconds = 0;
    std::vector<std::string> pressTexts;
    std::string dataDir;
    cli.add_option("SCENE", scene, "scene name, e.g. Sandbox")->required();
    cli.add_option("OUT", out, "PNG file to write")->required();
    // The option is kept in a variable so that --seconds can exclude it: giving both is a parse
    // error, which leaves just one source for the frame count.
    auto* framesOption =
        cli.add_option("--frames", frames, "frames to run (default 1)")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", seconds, "game time to run instead of a frame count")
        ->check(CLI::NonNegativeNumber)
        ->excludes(framesOption);
    cli.add_option("--press", pressTexts, "press an object by name at a time: NAME@SECONDS");
    cli.add_option("--data-dir", dataDir, "where the game's save files are read");
    std::vector<std::string> scrollTexts;
    cli.add_option("--scroll", scrollTexts,
                   "scroll a ScrollView by name once the scene is open: NAME=PIXELS from the top");
    std::string boosters;
    cli.add_option("--boosters", boosters,
                   "bot match sample: store a sample profile in the data directory (if it has "
                   "none) and hand over these booster ids, e.g. 0,1,2,3");
    std::string signedIn;
    cli.add_option("--signed-in", signedIn,
                   "main menu sample: the bot match sample's profile plus a login, a shop and "
                   "this run's start-up passed; extras: rewards,tutorial,promo (or \"\")");
    std::string heroes;
    cli.add_option("--heroes", heroes,
                   "hero screens sample: a profile and heroes in every state, and the page's "
                   "hero handed over: KEY[,tutorial], e.g. boy or boy,tutorial");
    std::vector<std::string> enabled;
    cli.add_option("--enable", enabled,
                   "keep a button interactable in every frame (the menu's play button, which "
                   "waits for the game server)");
    bool shop = false;
    cli.add_flag("--shop", shop,
                 "shop sample: the hero screens' profile and a full catalogue, with heroes "
                 "owned, fully upgraded and not yet for sale");
    bool frameStats = false;
    cli.add_flag("--frame-stats", frameStats, "show the frame-time overlay (as F3 does)");
    std::string settings;
    bool wall = false;
    cli.add_option("--settings", settings,
                   "a settings.json to run with (e.g. a web API address of a local server)");
    cli.add_flag("--wall", wall,
                 "pace the frames by the wall clock, so that a real server's replies come in "
                 "their own time");
    // The macro returns from main on a parse error or --help, so the code below sees options that
    // have passed their checks.
    CLI11_PARSE(cli, argc, argv);

    // Asks whether the option was given, since 0 is a legal value and still has to yield one
    // frame. A part of a frame counts as a whole one: 2.51 s is 150.6 frames and becomes 151,
    // while 2.5 s stays at 150. Taking off 1e-6 keeps a rounding error just above a whole number
    // from adding a frame.
    if (cli.count("--seconds"))
        frames = std::max(1, static_cast<int>(std::ceil(seconds * 60 - 1e-6)));
    std::vector<tools::ScheduledPress> presses;
    for (const std::string& text : pressTexts) {
        auto press = tools::parsePress(text);
        if (!press) {
            std::fprintf(stderr, "screenshot: --press wants NAME@SECONDS, not \"%s\"\n",
                         text.c_str());
            return 2;
        }
        presses.push_back(*press);
    }
    // The order matters twice: back() below has to be the latest press, and the frame loop walks
    // the list with a single index that never goes back.
    presses = tools::inTimeOrder(std::move(presses));
    const double lastFrameTime = frames / 60.0;
    if (!presses.empty() && presses.back().seconds >= lastFrameTime) {
        std::fprintf(stderr, "screenshot: a press at %.3f s comes after the last frame (%.3f s)\n",
                     presses.back().seconds, lastFrameTime);
        return 2;
    }

    // A tool, not the game: it picks its own video driver so that it runs without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL reads the driver variable when video starts, so it has to be set before this call.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "screenshot: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    int status = 0;
    {
        // Declared ahead of the engine because the backend keeps a reference to it, so it must be
        // destroyed after the engine. The enclosing block ends both before SDL_Quit runs.
        engine::sdl::FontCache fonts;
        engine::ContentPaths content = engine::ContentPaths::defaults();
        engine::EngineOptions options;
        options.content = content;
        options.seed = 1;
        engine::Engine engine(std::make_unique<tools::ScreenshotBackend>(content, fonts), options);
        // The engine now owns the backend. The cast is unchecked and holds because the line above
        // built exactly this type; the frame loop needs it to reach nextInput().
        auto& backend = static_cast<tools::ScreenshotBackend&>(engine.backend());
        if (!settings.empty()) game::Config::install(game::loadConfigFile(settings).config);
        game::registerGame(engine, {dataDir});
        game::registerSandbox(engine);
        engine.frameStats().setOverlayShown(frameStats);
        if (cli.count("--boosters") && !game::prepareBotMatchSample(boosters)) {
            std::fprintf(stderr, "screenshot: --boosters wants ids like 0,1,3\n");
            return 2;
        }
        // Counted rather than tested for empty text, because "" is a valid value meaning no
        // extras. The bot match sample goes first, with no booster ids, as the menu sample builds
        // on its profile. Like the other samples, it is prepared before the scene loads.
        if (cli.count("--signed-in")) {
            game::prepareBotMatchSample(std::vector<std::int32_t>{});
            if (!game::prepareMainMenuSample(signedIn)) {
                std::fprintf(stderr, "screenshot: --signed-in knows rewards, tutorial, promo\n");
                return 2;
            }
        }
        if (cli.count("--heroes") && !game::prepareHeroScreensSample(heroes)) {
            std::fprintf(stderr,
                         "screenshot: --heroes wants a hero key, then ,tutorial or nothing\n");
            return 2;
        }
        if (shop) game::prepareShopSample();
        // A failure sets status instead of returning, so the frame loop and the drawing are
        // skipped and control still reaches SDL_Quit.
        if (!engine.scenes().load(scene)) {
            std::fprintf(stderr, "screenshot: cannot open scene \"%s\"\n", scene.c_str());
            status = 1;
        }
        for (const std::string& text : scrollTexts) {
            // Splits at the last '=', so a name may itself contain one: "a=b=120" scrolls "a=b" to
            // 120. Without any '=' the object stays null and the error branch breaks out before at
            // + 1 is used. A value that is not a number reads as 0.
            const auto at = text.rfind('=');
            engine::GameObject* o =
                at == std::string::npos ? nullptr : engine.find(text.substr(0, at));
            auto* view = o ? o->getComponent<engine::ScrollView>() : nullptr;
            if (status != 0 || !view) {
                std::fprintf(stderr,
                             "screenshot: --scroll wants NAME=PIXELS of a ScrollView, not "
                             "\"%s\"\n",
                             text.c_str());
                status = status ? status : 2;
                break;
            }
            view->setScroll(std::strtof(text.c_str() + at + 1, nullptr));
        }
        // Index of the next press still to make. One press at most is taken per frame, so two
        // presses due at the same time land in successive frames, in their given order.
        std::size_t next = 0;
        for (int frame = 0; status == 0 && frame < frames; ++frame) {
            // A press is due in the first frame that starts at or after its time.
            if (next < presses.size() && presses[next].seconds <= engine.time() + 1e-9) {
                const auto& press = presses[next++];
                // Looked up only when the press is due, so that objects created or moved by
                // earlier frames are found where they are now.
                auto point = centreOf(engine, press.object);
                if (!point) {
                    std::fprintf(stderr, "screenshot: no object \"%s\" to press at %.3f s\n",
                                 press.object.c_str(), press.seconds);
                    status = 1;
                    break;
                }
                // Press and release go into the same frame, which makes a whole click without a
                // second frame. The input has to be filled in before runFrame.
                engine::InputState& in = backend.nextInput();
                in.pointer = *point;
                in.pointerPressed = true;
                in.pointerReleased = true;
            }
            // Repeated before each frame because the scene's own code may switch the button off
            // again. It comes after the press is set up but before runFrame, so a press on such a
            // button meets it enabled. Names that match no object, or one without a Button, are
            // passed over.
            for (const std::string& name : enabled)
                if (engine::GameObject* o = engine.find(name))
                    if (auto* button = o->getComponent<engine::Button>())
                        button->setInteractable(true);
            engine.runFrame();
            // The sleep comes on top of the frame's own work, so real time never runs ahead of it:
            // a frame takes at least 1/60 s of wall time while game time still advances by its
            // fixed step.
            if (wall) std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        if (status == 0) {
            // Uses the same font cache that measured the text during layout, so glyphs fit the
            // places worked out for them.
            engine::sdl::OffscreenCanvas canvas(content, fonts);
            engine::DrawList list = engine.buildDrawList();
            engine.frameStats().drawOverlay(list);
            canvas.draw(list);
            if (!canvas.ok() || !canvas.savePng(out)) status = 1;
        }
    }
    SDL_Quit();
    return status;
}
