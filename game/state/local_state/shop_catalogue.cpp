/*
 * Ties the saved shop reply to a wall-clock anchor and works out each countdown's remaining
 * seconds from it.
 */
#include "game/state/local_state/shop_catalogue.h"

#include <algorithm>
#include <cmath>

#include "game/state/local_state/local_shop_timer.h"
#include "game/state/local_state/wall_clock.h"

namespace game {

bool storeShopCatalogue(const ShopResponse& reply, const TaskCompletedCallBack& done) {
    // The anchor is set before `done` runs: the caller's next step measures against it.
    return LocalStorage::saveShopData(
        [done] {
            // Runs inside the save's callback, so the anchor moves only when saveShopData calls
            // back.
            LocalShopTimer::CatalogueStoredAt() = WallClock::now();
            if (done) done();
        },
        reply.specialItems, reply.gems, reply.golds, reply.heros, reply.maxHeros, reply.packs,
        reply.freeGoldVideosLeft);
}

std::int64_t secondsSinceStored() {
    auto& storedAt = LocalShopTimer::CatalogueStoredAt();
    // With no anchor yet, this call sets one and measures about 0 seconds, so the countdown starts
    // full.
    if (!storedAt) storedAt = WallClock::now();
    return std::max<std::int64_t>(
        0, static_cast<std::int64_t>(std::floor(WallClock::now() - *storedAt)));
}

std::int32_t secondsLeftNow(std::int32_t secondsWhenStored) {
    // 90 stored with 100 elapsed gives -10, returned as 0.
    const std::int64_t left = std::int64_t{secondsWhenStored} - secondsSinceStored();
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, left));
}

}  // namespace game
