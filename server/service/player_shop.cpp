// The shop: its offers for this player and buying one (gems, free gold, a video).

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

// Builds the shop as one player sees it and carries out the purchases paid with gems, videos or
// waiting. The ids that shop builds, "shop-" plus a hero id and "max-" plus a hero key, are taken
// apart again by buyShopItem, so both must change together. Prices come from the rules tables,
// ownership and the free gold time from the store. Both methods correct a free gold time that lies
// ahead before they ask whether the gold is ready.
game::ShopResponse PlayerService::shop(int64_t playerId) {
    game::ShopResponse r;
    int64_t now = nowMs();
    bool takenAhead = false;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<game::ShopResponse>(401, kLoggedOut));
        // Asked before the clamp, which alters the row this test looks at. The clamp here works on
        // the copy read in this transaction; the write at the end makes the correction last.
        takenAhead = freeGoldTakenAhead(*a, now);
        clampFreeGold(*a, now);
        auto owned = ownedLevels(tx, playerId);
        r.status = 200;

        game::SpecialItem special;
        special.id = std::string(rules::kSpecialOfferId);
        special.type = 0;
        special.value = std::string(rules::kSpecialOfferHero);
        special.extraItems.push_back({std::string(rules::kSpecialOfferId) + "-gems", 1,
                                      std::to_string(rules::kSpecialOfferGems)});
        special.cost = rules::kSpecialOfferCost;
        int left = rules::specialOfferSecondsLeft(now / 1000);
        // Despite its name this holds the seconds left, not a point in time. With 93784 left, the
        // fields below become 1 day, 2 hours and 3 minutes.
        special.countDownTimestamp = left;
        special.countDownDay = left / 86400;
        special.countDownHour = left % 86400 / 3600;
        special.countDownMinute = left % 3600 / 60;
        special.isAvailable = !owned.count(std::string(rules::kSpecialOfferHero));
        r.specialItems.push_back(special);

        for (const auto& offer : rules::gemOffers()) {
            r.gems.push_back({std::string(offer.id), offer.amount, offer.cost, true});
        }
        for (const auto& offer : rules::goldOffers()) {
            game::GoldItem item{std::string(offer.id), offer.amount,
                                static_cast<float>(offer.gemPrice), true, -1};
            if (offer.id == rules::kFreeGoldId && !freeGoldReady(*a, now)) {
                item.isAvailable = false;
                int64_t readyAt = a->freeGoldTakenAt + rules::kFreeGoldHours * 3600LL;
                // freeGoldTakenAt is in seconds and now in milliseconds, hence the division. The
                // lower bound of 1 keeps a waiting item from showing 0 seconds, and the upper
                // bound is the full wait.
                item.expireTime = static_cast<int32_t>(
                    std::clamp<int64_t>(readyAt - now / 1000, 1, rules::kFreeGoldHours * 3600LL));
            }
            r.golds.push_back(item);
        }
        for (const auto& def : rules::heroes()) {
            auto it = owned.find(std::string(def.key));
            // A hero with gemPrice 0 gets no entry, in step with buyShopItem, which drops such a
            // hero. The max offer below is listed for every hero, but is available only for an
            // owned one under its maxUpgrade.
            if (def.gemPrice > 0) {
                r.heros.push_back({"shop-" + rules::heroId(def), std::string(def.key),
                                   static_cast<float>(def.gemPrice), it == owned.end()});
            }
            r.maxHeros.push_back({"max-" + std::string(def.key), std::string(def.key),
                                  static_cast<float>(def.maxUpgradeGemPrice),
                                  it != owned.end() && it->second < def.maxUpgrade});
        }
        for (const auto& offer : rules::packOffers()) {
            r.packs.push_back({std::string(offer.id), std::string(offer.name), offer.cost, true});
        }
        // So that the game offers no video that would pay nothing.
        r.freeGoldVideosLeft = std::max(
            0, rules::kAdGoldPerDay - grantsWithin(tx, playerId, kAdGoldGrant, now, kDayMs));
    });
    // The timer counts from now from here on, not from the next look.
    if (takenAhead) {
        // The row is read and tested again because another request may have changed it since the
        // read; writing back the earlier copy would undo that change.
        store_.write([&](StoreTx& tx) {
            auto a = tx.account(playerId);
            if (!a || !freeGoldTakenAhead(*a, now)) return;
            clampFreeGold(*a, now);
            tx.updateAccount(*a);
        });
    }
    return r;
}

game::GeneralResponseWithPlayer PlayerService::buyShopItem(
    int64_t playerId, const game::BuyShopItem& body,
    const KeepReply<game::GeneralResponseWithPlayer>& keep) {
    using R = game::GeneralResponseWithPlayer;
    const std::string& id = body.shopItemId;
    const rules::GoldOffer* gold = nullptr;
    for (const auto& offer : rules::goldOffers()) {
        if (offer.id == id) gold = &offer;
    }
    const rules::HeroDef* hero = nullptr;
    const rules::HeroDef* maxHero = nullptr;
    // The rest after "shop-" is a hero id and the rest after "max-" a hero key, hence two
    // different lookups. A hero not found stays null and ends as 404 below.
    if (id.rfind("shop-", 0) == 0) hero = rules::findHeroById(std::string_view(id).substr(5));
    if (id.rfind("max-", 0) == 0) maxHero = rules::findHero(std::string_view(id).substr(4));
    if (hero && hero->gemPrice == 0) hero = nullptr;
    bool storeOnly =
        id.rfind("gem-", 0) == 0 || id.rfind("pack-", 0) == 0 || id == rules::kSpecialOfferId;
    // Past this test at least one of the three is set, so the final branches of the price and of
    // the purchase may use maxHero without a check.
    if (!gold && !hero && !maxHero) {
        if (storeOnly) return refusal<R>(403, "This item is sold in the app store only");
        return refusal<R>(404, "Unknown shop item");
    }
    bool freeGold = gold && gold->id == rules::kFreeGoldId;
    if (body.withAds && !freeGold) {
        return refusal<R>(400, "This item cannot be earned with a video");
    }
    // What the screen showed is what is charged, or nothing is.
    const std::int64_t price = gold   ? std::int64_t{gold->gemPrice}
                               : hero ? hero->gemPrice
                                      : maxHero->maxUpgradeGemPrice;
    // A negative expectedCost skips the check. The tolerance absorbs float error: for a price of
    // 20, 20.001 passes and 19 is refused.
    if (body.expectedCost >= 0 && std::fabs(body.expectedCost - static_cast<float>(price)) > 0.005f)
        return refusal<R>(409, "The price changed: it is " + std::to_string(price) + " gems now");

    int64_t now = nowMs();
    return changePlayer(
        store_, playerId, "Thank you",
        [&](StoreTx& tx, AccountRow& a) -> Outcome {
            auto owned = ownedLevels(tx, a.id);
            // Gold, hero and maxHero are tried in the same order as for the price, so the price
            // compared with the screen belongs to the item bought.
            if (freeGold && body.withAds) {
                // A video neither needs nor restarts the free gold timer, since freeGoldTakenAt
                // stays untouched; its limit is the number of grants counted over kDayMs.
                if (grantsWithin(tx, a.id, kAdGoldGrant, now, kDayMs) >= rules::kAdGoldPerDay) {
                    return Refusal{429, "No more free gold by video today"};
                }
                tx.addGrant(a.id, kAdGoldGrant, now);
                a.coin = addAmounts(a.coin, gold->amount);
            } else if (freeGold) {
                if (freeGoldTakenAhead(a, now)) {
                    clampFreeGold(a, now);
                    tx.updateAccount(a);  // kept with the refusal below
                }
                if (!freeGoldReady(a, now)) return Refusal{429, "The free gold is not ready yet"};
                // The next wait runs from this taking, not from when the gold became ready.
                a.freeGoldTakenAt = now / 1000;
                a.coin = addAmounts(a.coin, gold->amount);
            } else if (gold) {
                if (a.gem < gold->gemPrice) return Refusal{403, "Not enough gems"};
                a.gem -= gold->gemPrice;
                a.coin = addAmounts(a.coin, gold->amount);
            } else if (hero) {
                if (owned.count(std::string(hero->key)))
                    return Refusal{409, "You already own this hero"};
                if (a.gem < hero->gemPrice) return Refusal{403, "Not enough gems"};
                a.gem -= hero->gemPrice;
                tx.setHeroLevel(a.id, hero->key, 1);
            } else {
                auto it = owned.find(std::string(maxHero->key));
                if (it == owned.end()) return Refusal{403, "Buy this hero first"};
                if (it->second >= maxHero->maxUpgrade)
                    return Refusal{409, "This hero is fully upgraded"};
                if (a.gem < maxHero->maxUpgradeGemPrice) return Refusal{403, "Not enough gems"};
                a.gem -= maxHero->maxUpgradeGemPrice;
                // One fixed price lifts the hero straight to maxUpgrade, whatever level it had:
                // from level 2 or from one below the top, the cost is the same.
                tx.setHeroLevel(a.id, maxHero->key, maxHero->maxUpgrade);
            }
            return std::nullopt;
        },
        keep);
}

}  // namespace server
