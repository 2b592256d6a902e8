#include "app/registry/register_game.h"

#include "app/sandbox/sandbox_controller.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene_manager.h"
#include "platform/storage/data_directory.h"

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
    if (!options.dataDir.empty()) platform::setDataDirectory(options.dataDir.string());
    engine::registerPhysics(engine.registry());
    registerSandbox(engine);
}

}  // namespace game
