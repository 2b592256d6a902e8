// The game in a browser page. The page (web/shell.html) downloads the data file and starts
// this; the save files are read back from the browser's storage before the first scene opens,
// and from then on the browser drives the frames (one per animation frame, none while the tab
// is hidden).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/registry/register_game.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "game/state/config/config.h"
#include "platform/storage/persistent_storage.h"

namespace {

constexpr const char* kDataDirectory = "/quorvi/";

EM_JS_DEPS(quorvi_page, "$stringToNewUTF8");

// Scheme, host and port of the page: quorvi-server serves the game, the web API and the room
// from one origin.
EM_JS(char*, quorvi_page_origin, (), { return stringToNewUTF8(location.origin); });

EM_JS(void, quorvi_page_started, (), {
    if (Module.quorviStarted) Module.quorviStarted();
});

std::unique_ptr<engine::Engine>& theEngine() {
    static std::unique_ptr<engine::Engine> engine;
    return engine;
}

std::string pageOrigin() {
    char* text = quorvi_page_origin();
    std::string origin = text ? text : "";
    std::free(text);
    return origin;
}

// The built-in addresses name the local server; in a page they are the page's own origin.
void installPageConfig() {
    const std::string origin = pageOrigin();
    game::Config config;
    config.mainUrl = origin + "/api";
    config.assetUrl = origin + "/assets";
    config.internetCheckUrl = origin + "/";
    config.webSiteUrl = origin;
    config.wsUrl =
        (origin.rfind("https:", 0) == 0 ? "wss:" : "ws:") + origin.substr(origin.find(':') + 1);
    game::Config::install(std::move(config));
}

void frame() {
    auto& engine = theEngine();
    engine->runFrame();
    if (engine->quitRequested()) emscripten_cancel_main_loop();
}

// A hidden tab gets no more animation frames: one frame now tells the game it went to the
// background (SDL has queued the window's hiding by then), as a phone's home button does.
bool onVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (e->hidden && theEngine()) theEngine()->runFrame();
    return false;
}

void start(bool storageLoaded) {
    if (!storageLoaded)
        engine::logWarning("the browser's storage could not be read: this visit starts afresh");
    installPageConfig();
    engine::ContentPaths content = engine::ContentPaths::defaults();
    engine::sdl::SdlBackendOptions options;
    // The browser paces the frames; nothing may wait inside one.
    options.unpaced = true;
    auto backend = engine::sdl::SdlBackend::create(
        content, std::make_unique<engine::HeadlessAudio>(content), options);
    if (!backend) return;
    engine::EngineOptions engineOptions;
    engineOptions.content = content;
    engineOptions.seed = std::random_device{}();
    theEngine() = std::make_unique<engine::Engine>(std::move(backend), engineOptions);
    game::registerGame(*theEngine(), {kDataDirectory});
    if (!theEngine()->scenes().load(game::firstScene())) {
        engine::logError(std::string("cannot open the first scene ") + game::firstScene());
        return;
    }
    emscripten_set_visibilitychange_callback(nullptr, false, &onVisibilityChange);
    quorvi_page_started();
    emscripten_set_main_loop(&frame, 0, false);
}

}  // namespace

int main() {
    platform::loadPersistentStorage(kDataDirectory, &start);
    return 0;
}
