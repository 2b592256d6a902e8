/*
 * Makes the three social controllers and the two placeholder list fillers known to the engine by
 * name, and adds the profile, ranking and friends scenes.
 */
#include "game/screens/social/social_registry.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/screens/social/dynamic_data.h"
#include "game/screens/social/friends_controller.h"
#include "game/screens/social/profile_controller.h"
#include "game/screens/social/ranking_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void registerSocialScreens(engine::Engine& engine) {
    auto& r = engine.registry();
    r.add<ProfileController>("ProfileController");
    r.add<RankingController>("RankingController");
    r.add<FriendsController>("FriendsController");
    // The shared base DynamicDataList is not registered: its constructor is protected and needs
    // the row count and text name these two supply.
    r.add<DynamicDataFriends>("DynamicDataFriends");
    r.add<DynamicDataRanking>("DynamicDataRanking");
    engine.scenes().registerScene(scenes::kProfile);
    engine.scenes().registerScene(scenes::kRanking);
    engine.scenes().registerScene(scenes::kFriends);
}

}  // namespace game
