/*
 * Adds the training scene, its two own components and the shared scenery components to the engine,
 * so that the scene's components can be made by name when it is loaded.
 */
#include "game/match/training/training_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/match/scenery/scenery_registry.h"
#include "game/match/training/fader_game_training.h"
#include "game/match/training/game_training_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerTraining(engine::Engine& engine) {
    engine.registry().add<GameTrainingController>("GameTrainingController");
    engine.registry().add<FaderGameTraining>("FaderGameTraining");
    registerScenery(engine.registry());
    engine.scenes().registerScene(scenes::kGameTraining);
}

}  // namespace game
