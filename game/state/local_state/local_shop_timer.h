// The shop's clocks: seconds of play counted by the time-played timer task of the scene
// navigation, whether the shop has asked for that task yet, and the wall-clock moment
// (WallClock) at which this run last stored the shop catalogue, which the countdowns count
// from (see shop_catalogue.h).
#pragma once

#include <cstdint>
#include <optional>

namespace game {

class LocalShopTimer {
public:
    static std::int32_t& TimePlayed();
    static bool& IsFirstTimeVisitShop();
    static std::optional<double>& CatalogueStoredAt();
};

}  // namespace game
