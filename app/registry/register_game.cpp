#include "app/registry/register_game.h"

#include "app/sandbox/sandbox_controller.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene_manager.h"
#include "game/furniture/furniture.h"
#include "game/match/match_registry.h"
#include "game/screens/heroes/heroes_registry.h"
#include "game/screens/services/service_starters.h"
#include "game/screens/shop/shop_registry.h"
#include "game/screens/social/social_registry.h"
#include "game/state/account/account_registry.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "game/state/settings/settings_registry.h"
#include "game/state/web_api/web_api.h"
#include "platform/http/http_client.h"
#include "platform/services/stand_in_services.h"
#include "platform/share/stand_in_share_sheet.h"
#include "platform/storage/data_directory.h"

namespace game {

namespace {

void registerSandbox(engine::Engine& engine) {
    engine.registry().add<SandboxController>("SandboxController");
    engine.scenes().registerScene("Sandbox");
}

// The screens of game/screens, each area through its own register function.
void registerScreens(engine::Engine& engine) {
    registerHeroScreens(engine);
    registerShop(engine);
    registerSocialScreens(engine);
    registerServiceStarters(engine);
}

// The desktop has no share sheet and none of the outside services: their stand-ins.
void installStandIns(engine::Engine& engine) {
    platform::ShareSheet::setInstance(std::make_shared<platform::StandInShareSheet>(engine));
    platform::installStandInServices(engine.poster());
}

}  // namespace

const char* firstScene() {
    return "Sandbox";
}

void registerGame(engine::Engine& engine, const GameOptions& options) {
    if (!options.dataDir.empty()) platform::setDataDirectory(options.dataDir.string() + "/");
    LocalStorage::removeStrayTemporaryFiles();
    engine::registerPhysics(engine.registry());
    if (!WebApi::client())
        WebApi::setClient(std::make_shared<platform::HttpClient>(engine.poster()));
    registerFurniture(engine);
    registerSandbox(engine);
    registerMatch(engine);
    registerAccount(engine);
    registerSettings(engine);
    registerScreens(engine);
    installStandIns(engine);
    // Last: every screen not registered above gets a placeholder.
    registerNavigation(engine);
}

}  // namespace game
