// What a shop purchase carries and how its outcome is read from the server's state when its
// reply was lost, as plain functions of the catalogue the screen was built from.
#pragma once

#include <functional>
#include <string>

#include "game/state/local_state/save_records.h"
#include "game/state/records/player.h"
#include "game/state/web_api/paying_request.h"

namespace game::shop {

// The cost the screen showed for item `id` of `kind` ("coin", "hero", "maxHero"): what the
// request carries as expectedCost (kNotSeen for an item the catalogue does not list).
float shownCost(const LocalShopData& catalogue, const std::string& kind, const std::string& id);

// Whether the server's state shows this purchase made, judged against the catalogue and the
// profile the screen showed when it was pressed:
//   free gold (the first gold item, no video): listed as not available any more;
//   free gold by video: one video fewer left today (or, from a server that does not count
//     them, the gold grown by the amount);
//   gold for gems: the gems down by the cost and the gold up by the amount;
//   a hero: owned; a maximum upgrade: the hero at its top level.
std::function<bool(const ServerState&)> madeIn(const LocalShopData& catalogue, const Player& shown,
                                               const std::string& kind, const std::string& id,
                                               bool withAds);

}  // namespace game::shop
