/*
 * Enters the match components in the engine's registry under string names, scenery included
 * through registerScenery, and then makes two scenes known to the scene manager.
 */
#include "game/match/match_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/match/game_connection_with_bot.h"
#include "game/match/game_loading.h"
#include "game/match/game_music_controller.h"
#include "game/match/hero_voice.h"
#include "game/match/intro_game.h"
#include "game/match/scenery/scenery_registry.h"
#include "game/match/voice_relay.h"
#include "game/match/xp_timer.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerMatch(engine::Engine& engine) {
    auto& r = engine.registry();
    // Each name is a literal written apart from its type, so renaming a class leaves its
    // registered name as it was; whatever looks the component up by name depends on that string.
    r.add<GameConnectionWithBot>("GameConnectionWithBot");
    r.add<GameMusicController>("GameMusicController");
    r.add<PlayerScript>("PlayerScript");
    r.add<RivalScript>("RivalScript");
    r.add<IntroGame>("IntroGame");
    r.add<XPTimer>("XPTimer");
    r.add<Boy>("Boy");
    r.add<Zombie>("Zombie");
    r.add<Pirate>("Pirate");
    r.add<Robot>("Robot");
    r.add<Witch>("Witch");
    r.add<Ninja>("Ninja");
    r.add<Rostam>("Rostam");
    r.add<GameLoading>("GameLoading");
    registerScenery(r);
    engine.scenes().registerScene(scenes::kGameWithBot);
    engine.scenes().registerScene(scenes::kGameLoading);
}

}  // namespace game
