/*
 * Files the settings components in the engine's registry under their string names and makes their
 * scene known to the scene manager.
 */
#include "game/screens/settings/settings_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/settings/setting_button.h"
#include "game/screens/settings/setting_controller.h"
#include "game/screens/settings/toggle_hard_mode_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerSettings(engine::Engine& engine) {
    auto& r = engine.registry();
    // The string is the lookup key, separate from the C++ class name.
    r.add<SettingController>("SettingController");
    r.add<SettingButton>("SettingButton");
    r.add<ToggleHardModeController>("ToggleHardModeController");
    engine.scenes().registerScene(scenes::kSetting);
}

}  // namespace game
