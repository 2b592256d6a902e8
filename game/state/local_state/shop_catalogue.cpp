/*
 * Pairs a stored catalogue with the play time at which it was saved and counts its countdowns down
 * from there; without such an anchor, the first measurement sets it.
 */
#include "game/state/local_state/shop_catalogue.h"

#include <algorithm>

#include "game/state/local_state/local_shop_timer.h"

namespace game {

bool storeShopCatalogue(const ShopResponse& reply, const TaskCompletedCallBack& done) {
    // The anchor is set before `done` runs: the caller's next step measures against it.
    return LocalStorage::saveShopData(
        [done] {
            LocalShopTimer::CatalogueStoredAt() = LocalShopTimer::TimePlayed();
            if (done) done();
        },
        reply.specialItems, reply.gems, reply.golds, reply.heros, reply.maxHeros, reply.packs);
}

std::int32_t secondsLeftNow(std::int32_t secondsWhenStored) {
    auto& storedAt = LocalShopTimer::CatalogueStoredAt();
    if (!storedAt) storedAt = LocalShopTimer::TimePlayed();
    const std::int64_t elapsed = std::int64_t{LocalShopTimer::TimePlayed()} - *storedAt;
    // A countdown stored as 600 at play time 100 reads 540 at 160, and 0 from 700 on.
    const std::int64_t left = std::int64_t{secondsWhenStored} - std::max<std::int64_t>(0, elapsed);
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, left));
}

}  // namespace game
