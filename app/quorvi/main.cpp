// The game on a desktop: the SDL window, the whole game registered, the first screen opened,
// frames until the window closes. It reads no command line and no environment.
#include <memory>
#include <random>

#include "app/registry/register_game.h"
#include "engine/engine.h"
#include "game/state/config/config.h"
#include "platform/device/device.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"

int main() {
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
    game::registerGame(engine);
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
