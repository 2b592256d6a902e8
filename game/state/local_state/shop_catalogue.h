// The one way to store the shop catalogue: start-up and the shop both store a "/player/shop"
// reply through storeShopCatalogue, which records the wall clock (WallClock) beside it.
//
// The catalogue's countdowns (the free gold's `expireTime`, the special offer's
// `countDownTimestamp`) are the seconds left when the server answered. Measured on the wall
// clock from that moment they stay true however long the player spends elsewhere, paused or
// in the background:
//
//     left now = max(0, secondsWhenStored - whole seconds since storedAt)
//
// The anchor lives only for this run; a catalogue stored in an earlier run is taken as stored
// when it is first measured in this one.
#pragma once

#include <cstdint>

#include "game/state/local_state/local_storage.h"
#include "game/state/records/responses.h"

namespace game {

// saveShopData with the reply's six lists, then the anchor; `done` runs as saveShopData's does.
bool storeShopCatalogue(const ShopResponse& reply, const TaskCompletedCallBack& done);

// Seconds left now on a countdown of the stored catalogue that read `secondsWhenStored`.
std::int32_t secondsLeftNow(std::int32_t secondsWhenStored);
// Whole seconds since the catalogue was stored (or first measured in this run).
std::int64_t secondsSinceStored();

}  // namespace game
