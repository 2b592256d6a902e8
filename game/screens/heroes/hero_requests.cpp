/*
 * Each request moves the caller's handlers into one shared copy, because the callbacks run after
 * the call has returned. Selecting and refreshing talk to WebApi themselves and save the reply
 * through LocalStorage; buying and upgrading give buyWithProfile a test that reads from the
 * server's state whether the purchase took place. A successful select, buy or upgrade ends in
 * stored(), while refusals reach the screen only if its token has not expired.
 */
#include "game/screens/heroes/hero_requests.h"

#include <utility>

#include "engine/button.h"
#include "engine/log.h"
#include "game/furniture/working_button.h"
#include "game/screens/heroes/hero_rules.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"

namespace game::hero_requests {

namespace {

// The token is looked at twice because `always` is the caller's code and may itself close the
// screen; with a single look `handlers->stored` could then run for a screen that is gone.
void stored(const ScreenAlive& screen, const std::shared_ptr<ChangeHandlers>& handlers) {
    const bool open = !screen.expired();
    if (handlers->always) handlers->always(open);
    if (open && !screen.expired() && handlers->stored) handlers->stored();
}

// Both arguments of `paid` are ignored, so stored() runs the same way whatever they hold.
PurchaseHandlers purchaseHandlers(ScreenAlive screen, ChangeHandlers h) {
    auto handlers = std::make_shared<ChangeHandlers>(std::move(h));
    return {.paid = [screen, handlers](const Player&, bool) { stored(screen, handlers); },
            .refused =
                [screen, handlers](const PurchaseRefusal& refusal) {
                    if (!screen.expired() && handlers->refused) handlers->refused(refusal);
                }};
}

// Null means either that the state carries no hero list or that the id is not in it. The result
// points into `state` and must not outlive it.
const Hero* heroIn(const ServerState& state, const std::string& heroId) {
    if (!state.heros) return nullptr;
    for (const Hero& h : *state.heros)
        if (h.id == heroId) return &h;
    return nullptr;
}

}  // namespace

// The refusal set here replaces one already in `handlers`; `always` and `stored` pass through
// untouched. `button` is captured as a raw pointer, so the result belongs with a request that
// checks the screen's token before calling `refused`, as the ones below do.
ChangeHandlers holdingButton(engine::Button* button,
                             std::function<void(const PurchaseRefusal& refusal)> showRefusal,
                             ChangeHandlers handlers) {
    furniture::WorkingButton::start(button);
    handlers.refused = [button,
                        showRefusal = std::move(showRefusal)](const PurchaseRefusal& refusal) {
        furniture::WorkingButton::stop(button, true);
        if (showRefusal) showRefusal(refusal);
    };
    return handlers;
}

// Selecting spends nothing and may be sent again as it is: no key, no judging.
void selectHero(const std::string& heroId, ScreenAlive screen, ChangeHandlers h) {
    auto handlers = std::make_shared<ChangeHandlers>(std::move(h));
    auto refuse = [screen, handlers](std::string message) {
        // A refusal by the server and a failed call both arrive as RefusalKind::Refused, so for a
        // select the kind does not tell them apart; only the message does.
        if (!screen.expired() && handlers->refused)
            handlers->refused(PurchaseRefusal{std::move(message), RefusalKind::Refused});
    };
    WebApi::post<GeneralResponseWithPlayer>(
        endpoints::kHeroSelect, SelectHero{heroId},
        [screen, handlers, refuse](GeneralResponseWithPlayer reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                return refuse(reply.message);
            }
            // stored() is handed to the save as its callback, so the screen's continuation finds
            // the new profile in place. The token is not asked first: the selection counts even if
            // the screen has closed.
            LocalStorage::savePlayerData([screen, handlers] { stored(screen, handlers); },
                                         std::move(reply.player));
        },
        [refuse](WebApiError error) {
            engine::logError(error.detail);
            refuse(error.message);
        },
        Retry{1, 1});
}

void buyHero(const Hero& hero, ScreenAlive screen, ChangeHandlers handlers) {
    // Copied because the test below runs after this call has returned, when the caller's `hero`
    // may be gone. It compares the name, not the id, since unlockedHeros holds hero keys; the
    // profile alone answers it, hence needsHeroes is false.
    const std::string name = hero.name;
    buyWithProfile(
        endpoints::kHeroBuy, BuyHero{hero.id, hero.costAmount}, {.needsHeroes = false},
        [name](const ServerState& state) { return ownsHero(state.player, name); },
        purchaseHandlers(std::move(screen), std::move(handlers)));
}

void upgradeHero(const Hero& hero, bool testMode, ScreenAlive screen, ChangeHandlers handlers) {
    const std::string id = hero.id;
    const std::int32_t from = hero.playerLevel;
    // The level lives in the hero list, not in the profile, so the test needs the heroes too.
    // Started from level 2, a hero now at 3 counts as upgraded and one still at 2 does not; a
    // missing list or id also counts as not upgraded.
    buyWithProfile(
        endpoints::kHeroUpgrade, UpgradeHero{id, testMode, from}, {.needsHeroes = true},
        [id, from](const ServerState& state) {
            const Hero* now = heroIn(state, id);
            return now && now->playerLevel > from;
        },
        purchaseHandlers(std::move(screen), std::move(handlers)));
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
                // An accepted reply may carry no message, so a fixed text stands in and the player
                // is not shown an empty one.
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
            engine::logError(error.detail);
            fail(error.message);
        });
}

void storeHeroTutorialDone() {
    LocalStorage::saveTutorialStateData({}, true, true, true, false);
}

}  // namespace game::hero_requests
