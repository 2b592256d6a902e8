// The game in a browser page. The page (web/shell.html) downloads the data file and starts
// this; the save files are read back from the browser's storage before the first scene opens,
// and from then on the browser drives the frames (one per animation frame, none while the tab
// is hidden).
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/registry/register_game.h"
#include "engine/backend.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/headless/headless_backend.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/ui_system.h"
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

// The page's read-only window into the game, for the browser road test and for anyone looking
// at a page with the browser's console: Module.ccall("quorvi_probe_scene", "string") and so on.
// Places are in the 1920 x 1080 reference space that the page letterboxes.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* quorvi_probe_scene() {
    static std::string name;
    name = theEngine() ? theEngine()->scenes().activeSceneName() : "";
    return name.c_str();
}

// {"x", "y" (the centre), "w", "h", "active", "interactable"} of the named object (looked up as
// Engine::find does), or null.
EMSCRIPTEN_KEEPALIVE const char* quorvi_probe_object(const char* name) {
    static std::string text;
    nlohmann::json out;
    engine::GameObject* o = theEngine() && name ? theEngine()->find(name) : nullptr;
    if (o) {
        engine::RectF r{0, 0, 0, 0};
        if (o->rect()) {
            r = o->rect()->screenRect();
        } else if (auto* camera = theEngine()->findFirst<engine::Camera>()) {
            const engine::Vec3 p = o->worldPosition();
            const engine::Vec2 c = camera->worldToScreen({p.x, p.y});
            r = {c.x, c.y, 0, 0};
        }
        bool interactable = o->activeInHierarchy();
        if (auto* b = o->getComponent<engine::Button>())
            interactable = interactable && b->interactable();
        if (auto* f = o->getComponent<engine::InputField>())
            interactable = interactable && f->interactable();
        out = {{"x", r.x + r.w / 2},
               {"y", r.y + r.h / 2},
               {"w", r.w},
               {"h", r.h},
               {"active", o->activeInHierarchy()},
               {"interactable", interactable}};
    }
    text = out.dump();
    return text.c_str();
}

// Every text drawn in the current frame, in drawing order.
EMSCRIPTEN_KEEPALIVE const char* quorvi_probe_texts() {
    static std::string text;
    nlohmann::json out = nlohmann::json::array();
    if (theEngine())
        for (const auto& command : theEngine()->buildDrawList().commands)
            if (auto* t = std::get_if<engine::DrawText>(&command)) out.push_back(t->text);
    text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

// A phone shows its keyboard only for a text field of the page that is focused during a touch:
// the page runs the frame of a touch at once, asks whether a field of the game took the focus,
// and then focuses (or lets go of) its own hidden field, whose typing comes back here.
EMSCRIPTEN_KEEPALIVE void quorvi_frame_now() {
    if (theEngine()) theEngine()->runFrame();
}

EMSCRIPTEN_KEEPALIVE int quorvi_typing() {
    return theEngine() && theEngine()->ui().focusedField() ? 1 : 0;
}

// Typed text as the window's own typing arrives: SDL text events, cut between characters.
EMSCRIPTEN_KEEPALIVE void quorvi_type(const char* utf8) {
    std::string_view text = utf8 ? utf8 : "";
    while (!text.empty()) {
        std::size_t n = std::min<std::size_t>(text.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        if (n == 0) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        text.substr(0, n).copy(e.text.text, n);
        SDL_PushEvent(&e);
        text.remove_prefix(n);
    }
}

}  // extern "C"

int main() {
    platform::loadPersistentStorage(kDataDirectory, &start);
    return 0;
}
