/*
 * Ties the shop's two component classes to the string names they are registered under, and adds
 * the shop scene to the engine's scene manager.
 */
#include "game/screens/shop/shop_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/shop/shop_controller.h"
#include "game/screens/shop/shop_item_popup.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerShop(engine::Engine& engine) {
    engine.registry().add<ShopController>("ShopController");
    engine.registry().add<shop::ShopItemPopup>("ShopItemPopup");
    engine.scenes().registerScene(scenes::kShop);
}

}  // namespace game
