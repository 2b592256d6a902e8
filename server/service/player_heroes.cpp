// The heroes: the list with the player's levels, selecting, buying and upgrading one.

#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/service/player_changes.h"
#include "server/store/store.h"

namespace server {

using namespace player_changes;

// Lists the heroes of the rules table with one player's levels, and changes the player's
// selection, ownership and hero levels. A change first looks the hero up by the id in the request,
// so an unknown id ends with 404 before the store is touched. The rest runs in the callback given
// to changePlayer, where account and hero levels are checked before they are altered: a returned
// Refusal is the answer, nullopt means success. Buying and upgrading also hand on the caller's
// keep callback.
game::HeroResponse PlayerService::heroes(int64_t playerId) {
    game::HeroResponse r;
    store_.read([&](StoreTx& tx) {
        if (!tx.account(playerId)) {
            r = refusal<game::HeroResponse>(401, kLoggedOut);
            return;
        }
        auto owned = ownedLevels(tx, playerId);
        r.status = 200;
        for (const auto& def : rules::heroes()) {
            auto it = owned.find(std::string(def.key));
            // A hero the player does not own is listed at level 1, the level that buyHero would
            // give it.
            r.heros.push_back(toHero(def, it == owned.end() ? 1 : it->second));
        }
    });
    return r;
}

game::GeneralResponseWithPlayer PlayerService::selectHero(int64_t playerId,
                                                          const game::SelectHero& body) {
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    return changePlayer(store_, playerId, game::heroDisplayName(def->key) + " selected",
                        [&](StoreTx& tx, AccountRow& a) -> Outcome {
                            // Ownership is read in the transaction that stores the choice, so the
                            // answer cannot rest on an older list.
                            if (!ownedLevels(tx, a.id).count(std::string(def->key))) {
                                return Refusal{403, "You do not own this hero yet"};
                            }
                            // The key is stored, not the display name: toPlayer compares heroName
                            // with the keys of the rules table.
                            a.heroName = std::string(def->key);
                            return std::nullopt;
                        });
}

game::GeneralResponseWithPlayer PlayerService::buyHero(
    int64_t playerId, const game::BuyHero& body,
    const KeepReply<game::GeneralResponseWithPlayer>& keep) {
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    // A page that showed another price is out of date: it is never charged this one.
    if (body.expectedCost != game::kNotSeen && body.expectedCost != def->costAmount)
        return refusal<game::GeneralResponseWithPlayer>(
            409, "This hero costs " + std::to_string(def->costAmount) + " gold now");
    return changePlayer(
        store_, playerId, game::heroDisplayName(def->key) + " joined your team",
        [&](StoreTx& tx, AccountRow& a) -> Outcome {
            // The order decides which refusal the player sees: already owned, then level, then
            // gold. All three stand before the first change, so a refused purchase leaves coin and
            // hero levels as they were.
            if (ownedLevels(tx, a.id).count(std::string(def->key))) {
                return Refusal{409, "You already own this hero"};
            }
            if (a.level < def->levelRequired) {
                return Refusal{
                    403, "Reach level " + std::to_string(def->levelRequired) + " to buy this hero"};
            }
            // Exactly enough gold passes: 500 coin against a cost of 500 leaves 0.
            if (a.coin < def->costAmount) return Refusal{403, "Not enough gold"};
            a.coin -= def->costAmount;
            tx.setHeroLevel(a.id, def->key, 1);
            return std::nullopt;
        },
        keep);
}

game::GeneralResponseWithPlayer PlayerService::upgradeHero(
    int64_t playerId, const game::UpgradeHero& body,
    const KeepReply<game::GeneralResponseWithPlayer>& keep) {
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    std::string message = game::heroDisplayName(def->key) + " upgraded";
    return changePlayer(
        store_, playerId, message,
        [&](StoreTx& tx, AccountRow& a) -> Outcome {
            auto owned = ownedLevels(tx, a.id);
            auto it = owned.find(std::string(def->key));
            if (it == owned.end()) return Refusal{403, "You do not own this hero yet"};
            // A tutorial replayed on the same account (its start-up begins it again while the
            // profile looks new) must be able to finish: its upgrade is answered as done and
            // changes nothing.
            if (!body.testMode && a.tutorialUpgradeUsed) {
                message = "The tutorial upgrade was already used";
                return std::nullopt;
            }
            int level = it->second;
            // The upgrade the player saw starts from the level shown; from any other it has
            // another price and gives another strength.
            if (body.fromLevel != game::kNotSeen && body.fromLevel != level)
                return Refusal{409, "This hero is at level " + std::to_string(level) + " now"};
            if (level >= def->maxUpgrade) return Refusal{409, "This hero is fully upgraded"};
            // The tutorial's upgrade (testMode false) is a gift, once per account.
            if (!body.testMode) {
                // Set after the ownership and level checks above, so a refused request does not
                // use up the gift. This branch skips both the account level check and the price.
                a.tutorialUpgradeUsed = true;
            } else {
                int needed = rules::upgradeLevelNeeded(level);
                if (a.level < needed) {
                    return Refusal{
                        403, "Reach level " + std::to_string(needed) + " to upgrade this hero"};
                }
                // Price and needed account level both follow from the level before the upgrade: a
                // hero at level 3 is priced with 3 and then stored as 4.
                int price = rules::upgradePrice(def->type, level);
                if (a.coin < price) return Refusal{403, "Not enough gold"};
                a.coin -= price;
            }
            tx.setHeroLevel(a.id, def->key, level + 1);
            return std::nullopt;
        },
        keep);
}

}  // namespace server
