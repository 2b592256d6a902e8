#include "app/registry/register_game.h"

#include "app/sandbox/sandbox_controller.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"

namespace game {

namespace {

void registerSandbox(engine::Engine& engine) {
    engine.registry().add<SandboxController>("SandboxController");
    engine.scenes().registerScene("Sandbox");
}

}  // namespace

const char* firstScene() {
    return "Sandbox";
}

void registerGame(engine::Engine& engine, const GameOptions& options) {
    (void)options;  // the save-file area takes its data directory from here once it exists
    registerSandbox(engine);
}

}  // namespace game
