/*
 * Registers the two navigation components, then walks the names in scenes::kAll and gives those
 * without a scene a placeholder that shows the name.
 */
#include "game/state/navigation/navigation.h"

#include <string>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/state/navigation/load_scenes.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerNavigation(engine::Engine& engine) {
    engine.registry().add<SceneController>("SceneController");
    engine.registry().add<LoadScenes>("LoadScenes");
    for (std::string_view view : scenes::kAll) {
        std::string name(view);
        if (engine.scenes().has(name)) continue;
        // name is captured by copy because the callback can run after this loop's string is gone.
        // If the title object or its Text is absent, the scene simply shows no name.
        engine.scenes().registerScene(name, "scenes/Placeholder.json", [name](engine::Scene& s) {
            if (auto* title = s.find("Canvas/sceneName")) {
                if (auto* text = title->getComponent<engine::Text>()) text->setText(name);
            }
        });
    }
}

}  // namespace game
