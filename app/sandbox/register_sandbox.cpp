/*
 * Makes the demo screen known to the given engine by adding its controller type and scene under
 * fixed names.
 */
#include "app/sandbox/register_sandbox.h"

#include "app/sandbox/sandbox_controller.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"

namespace game {

void registerSandbox(engine::Engine& engine) {
    engine.registry().add<SandboxController>("SandboxController");
    engine.scenes().registerScene("Sandbox");
}

}  // namespace game
