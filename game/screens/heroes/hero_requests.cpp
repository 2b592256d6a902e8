#include "game/screens/heroes/hero_requests.h"

#include <utility>

#include "engine/button.h"
#include "engine/log.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game::hero_requests {

namespace {

template <class Body>
void sendChange(const char* path, const Body& body, ScreenAlive screen, ChangeHandlers h) {
    auto handlers = std::make_shared<ChangeHandlers>(std::move(h));
    WebApi::post<GeneralResponseWithPlayer>(
        path, body,
        [screen, handlers](GeneralResponseWithPlayer reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                if (!screen.expired() && handlers->refused) handlers->refused(reply.message);
                return;
            }
            LocalStorage::savePlayerData(
                [screen, handlers] {
                    const bool open = !screen.expired();
                    if (handlers->always) handlers->always(open);
                    if (open && !screen.expired() && handlers->stored) handlers->stored();
                },
                std::move(reply.player));
        },
        [screen, handlers](WebApiError error) {
            engine::logError(error.message);
            if (!screen.expired() && handlers->failed) handlers->failed();
        });
}

}  // namespace

ChangeHandlers holdingButton(engine::Button* button,
                             std::function<void(const std::string& message)> showRefusal,
                             ChangeHandlers handlers) {
    if (button) button->setInteractable(false);
    auto giveBack = [button] {
        if (button) button->setInteractable(true);
    };
    handlers.refused = [giveBack,
                        showRefusal = std::move(showRefusal)](const std::string& message) {
        giveBack();
        if (showRefusal) showRefusal(message);
    };
    handlers.failed = giveBack;
    return handlers;
}

void selectHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers handlers) {
    sendChange(endpoints::kHeroSelect, SelectHero{heroId}, std::move(screen), std::move(handlers));
}

void buyHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers handlers) {
    sendChange(endpoints::kHeroBuy, SelectHero{heroId}, std::move(screen), std::move(handlers));
}

void upgradeHero(const std::string& heroId, bool testMode, ScreenAlive screen,
                 ChangeHandlers handlers) {
    sendChange(endpoints::kHeroUpgrade, UpgradeHero{heroId, testMode}, std::move(screen),
               std::move(handlers));
}

void refreshHeroes(ScreenAlive screen, RefreshHandlers h) {
    auto handlers = std::make_shared<RefreshHandlers>(std::move(h));
    auto fail = [screen, handlers](const std::string& message) {
        if (!screen.expired() && handlers->failed) handlers->failed(message);
    };
    WebApi::get<HeroResponse>(
        endpoints::kHero,
        [screen, handlers, fail](HeroResponse reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                return fail(reply.message);
            }
            if (reply.heros.empty()) {
                // Storing it would leave every hero screen with nothing to show.
                engine::logWarning("The hero list came back empty; the stored one is kept");
                return fail(reply.message.empty() ? "No heroes came back, please try again"
                                                  : reply.message);
            }
            LocalStorage::saveHerosData(
                [screen, handlers] {
                    if (!screen.expired() && handlers->stored) handlers->stored();
                },
                std::move(reply.heros));
        },
        [fail](WebApiError error) {
            engine::logError(error.message);
            fail(error.message);
        });
}

void storeHeroTutorialDone() {
    LocalStorage::saveTutorialStateData({}, true, true, true, false);
}

}  // namespace game::hero_requests
