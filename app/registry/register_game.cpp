#include "app/registry/register_game.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/match/match_registry.h"
#include "game/match/online/game_connection.h"
#include "game/match/training/training_registry.h"
#include "game/online/connection/connection.h"
#include "game/screens/account/account_registry.h"
#include "game/screens/heroes/heroes_registry.h"
#include "game/screens/main_menu/main_menu.h"
#include "game/screens/match_making/match_making_connection.h"
#include "game/screens/settings/settings_registry.h"
#include "game/screens/shop/shop_registry.h"
#include "game/screens/social/social_registry.h"
#include "game/screens/startup/startup.h"
#include "game/services/service_starters.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "game/state/navigation/scene_names.h"
#include "game/state/web_api/web_api.h"
#include "platform/ads/stand_in_rewarded_video.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "platform/services/stand_in_services.h"
#include "platform/share/stand_in_share_sheet.h"
#include "platform/storage/data_directory.h"

namespace game {

namespace {

// The screens of game/screens, each area through its own register function.
void registerScreens(engine::Engine& engine) {
    registerHeroScreens(engine);
    registerShop(engine);
    registerSocialScreens(engine);
    registerServiceStarters(engine);
}

// The desktop has no share sheet and none of the outside services: their stand-ins.
void installStandIns(engine::Engine& engine) {
    platform::ShareSheet::setInstance(std::make_shared<platform::StandInShareSheet>());
    platform::installStandInServices(engine.poster());
}

// The rewarded-video service of this engine: the desktop stand-in with the four booster
// placements and the shop's free gold. It lives on a kept object, so it goes with its engine
// rather than outliving it.
class RewardedVideoHost : public engine::Component {
public:
    explicit RewardedVideoHost(engine::Engine& engine)
        : video_(engine, {"extraPowerBooster", "freezePullingBooster", "reverseTimeBooster",
                          "freezeTimeBooster", "freeGolds"}) {
        platform::RewardedVideo::setInstance(&video_);
    }
    ~RewardedVideoHost() override {
        if (platform::RewardedVideo::instance() == &video_)
            platform::RewardedVideo::setInstance(nullptr);
    }

private:
    platform::StandInRewardedVideo video_;
};

void installDeviceServices(engine::Engine& engine) {
    auto& host = engine.createObject("RewardedVideoService");
    host.addComponent<RewardedVideoHost>(engine);
    engine.keep(host);
    // The device's browser and quit go to whichever engine runs the game at the time.
    platform::setOpenUrlHook([](const std::string& url) {
        if (auto* e = engine::Engine::current()) e->backend().openUrl(url);
    });
    platform::setQuitHook([] {
        if (auto* e = engine::Engine::current()) e->quit();
    });
}

}  // namespace

const char* firstScene() {
    return scenes::kFirstLoading;
}

void registerGame(engine::Engine& engine, const GameOptions& options) {
    if (!options.dataDir.empty()) platform::setDataDirectory(options.dataDir.string() + "/");
    LocalStorage::removeStrayTemporaryFiles();
    engine::registerPhysics(engine.registry());
    if (!WebApi::client())
        WebApi::setClient(std::make_shared<platform::HttpClient>(engine.poster()));
    installDeviceServices(engine);
    registerFurniture(engine);
    engine.registry().add<Connection>("Connection");
    registerStartup(engine);
    registerMainMenu(engine);
    registerMatch(engine);
    registerTraining(engine);
    registerMatchMaking(engine);
    registerOnlineMatch(engine);
    registerAccount(engine);
    registerSettings(engine);
    registerScreens(engine);
    installStandIns(engine);
    // Last: every screen not registered above gets a placeholder.
    registerNavigation(engine);
}

}  // namespace game
