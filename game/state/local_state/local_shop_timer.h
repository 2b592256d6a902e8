// The play-time clock behind the shop's countdowns: seconds counted by the time-played timer
// task of the scene navigation, whether the shop has asked for that task yet, and the second
// at which this run last stored the shop catalogue (see shop_catalogue.h).
#pragma once

#include <cstdint>
#include <optional>

namespace game {

class LocalShopTimer {
public:
    static std::int32_t& TimePlayed();
    static bool& IsFirstTimeVisitShop();
    static std::optional<std::int32_t>& CatalogueStoredAt();
};

}  // namespace game
