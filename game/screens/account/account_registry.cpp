/*
 * Adds the screen's two component types to the engine's registry under the string names given
 * here, and registers the scene scenes::kAuth with the scene manager.
 */
#include "game/screens/account/account_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/account/account_controller.h"
#include "game/screens/account/focus_glow.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerAccount(engine::Engine& engine) {
    engine.registry().add<AccountController>("AccountController");
    engine.registry().add<FocusGlow>("FocusGlow");
    engine.scenes().registerScene(scenes::kAuth);
}

}  // namespace game
