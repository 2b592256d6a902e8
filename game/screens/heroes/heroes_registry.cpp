/*
 * Adds four component types to the engine's registry under string names and registers the two hero
 * scenes with its scene manager. It creates no component and opens no scene; it only makes them
 * known to the engine.
 */
#include "game/screens/heroes/heroes_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/heroes/hero_controller.h"
#include "game/screens/heroes/hero_info.h"
#include "game/screens/heroes/hero_list_controller.h"
#include "game/screens/heroes/pop_in.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerHeroScreens(engine::Engine& engine) {
    auto& r = engine.registry();
    r.add<HeroListController>("HeroListController");
    r.add<HeroController>("HeroController");
    r.add<HeroInfo>("HeroInfo");
    r.add<PopIn>("PopIn");
    engine.scenes().registerScene(scenes::kSelectChar);
    engine.scenes().registerScene(scenes::kCharacter);
}

}  // namespace game
