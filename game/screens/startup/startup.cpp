/*
 * Registers the two start-up components by name and the loading screen's scene; the main menu's
 * scene, which holds FirstLoading, is not registered here.
 */
#include "game/screens/startup/startup.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/startup/first_loading.h"
#include "game/screens/startup/intro_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerStartup(engine::Engine& engine) {
    engine.registry().add<IntroController>("IntroController");
    engine.registry().add<FirstLoading>("FirstLoading");
    engine.scenes().registerScene(scenes::kFirstLoading);
}

}  // namespace game
