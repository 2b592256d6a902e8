/*
 * Makes the menu scene and its two component types known to the engine under the names given here.
 * It only registers them and opens nothing itself.
 */
#include "game/screens/main_menu/main_menu.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/main_menu/booster_info.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerMainMenu(engine::Engine& engine) {
    engine.registry().add<MainMenuController>("MainMenuController");
    engine.registry().add<BoosterInfo>("BoosterInfo");
    engine.scenes().registerScene(scenes::kMainMenu);
}

}  // namespace game
