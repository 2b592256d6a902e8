/*
 * Finds catalogue items by id, to give the price a purchase request carries and to build tests
 * that tell from a later server state whether a purchase went through. Each test captures copies
 * of the item, key or profile it needs, so it does not depend on the catalogue or the shown
 * profile living on. An unknown kind or an unlisted id gives kNotSeen as the cost and an empty
 * function as the test, so callers have to check the function before calling it.
 */
#include "game/screens/shop/shop_purchases.h"

#include <algorithm>
#include <cmath>

#include "game/state/records/request_bodies.h"

namespace game::shop {

namespace {

// The result points into the given vector, so it is good only while that vector lives unchanged.
template <class Item>
const Item* itemIn(const std::vector<Item>& items, const std::string& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

bool owns(const Player& player, const std::string& key) {
    return std::find(player.unlockedHeros.begin(), player.unlockedHeros.end(), key) !=
           player.unlockedHeros.end();
}

}  // namespace

float shownCost(const LocalShopData& catalogue, const std::string& kind, const std::string& id) {
    if (kind == "coin") {
        if (const auto* gold = itemIn(catalogue.golds, id)) return gold->cost;
    } else if (kind == "hero") {
        if (const auto* hero = itemIn(catalogue.heros, id)) return hero->cost;
    } else if (kind == "maxHero") {
        if (const auto* hero = itemIn(catalogue.maxHeros, id)) return hero->cost;
    }
    return static_cast<float>(kNotSeen);
}

std::function<bool(const ServerState&)> madeIn(const LocalShopData& catalogue, const Player& shown,
                                               const std::string& kind, const std::string& id,
                                               bool withAds) {
    if (kind == "coin") {
        const GoldItem* gold = itemIn(catalogue.golds, id);
        if (!gold) return {};
        const GoldItem item = *gold;
        // The free item is known by its place at the front of the list, not by its cost.
        const bool free = !catalogue.golds.empty() && catalogue.golds.front().id == id;
        const std::int32_t videosLeft = catalogue.freeGoldVideosLeft;
        if (withAds)
            return [item, shown, videosLeft](const ServerState& state) {
                // Counts are compared only when both are known, that is not negative; otherwise
                // the coins decide: with 100 shown and an item of 50, at least 150.
                if (videosLeft >= 0 && state.shop && state.shop->freeGoldVideosLeft >= 0)
                    return state.shop->freeGoldVideosLeft < videosLeft;
                return state.player.coin >= shown.coin + item.amount;
            };
        if (free)
            return [item](const ServerState& state) {
                if (!state.shop) return false;
                const GoldItem* now = itemIn(state.shop->golds, item.id);
                return now && !now->isAvailable;
            };
        // Rounding matters because a plain cast would cut a cost of 14.99 to 14 gems.
        const auto gems = static_cast<std::int32_t>(std::lround(item.cost));
        return [item, shown, gems](const ServerState& state) {
            return state.player.gem <= shown.gem - gems &&
                   state.player.coin >= shown.coin + item.amount;
        };
    }
    if (kind == "hero") {
        const HeroItem* hero = itemIn(catalogue.heros, id);
        if (!hero) return {};
        const std::string key = hero->name;
        return [key](const ServerState& state) { return owns(state.player, key); };
    }
    if (kind == "maxHero") {
        const MaxHeroItem* hero = itemIn(catalogue.maxHeros, id);
        if (!hero) return {};
        const std::string key = hero->name;
        return [key](const ServerState& state) {
            if (!state.heros) return false;
            // The first record with the hero's name decides; a missing hero list or record counts
            // as not made.
            for (const Hero& h : *state.heros)
                if (h.name == key) return h.playerLevel >= h.maxUpgrade;
            return false;
        };
    }
    return {};
}

}  // namespace game::shop
