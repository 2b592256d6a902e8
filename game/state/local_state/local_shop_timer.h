// The play-time clock behind the shop's free gold: seconds counted by the time-played timer
// task of the scene navigation, and whether this run has started that task yet.
#pragma once

#include <cstdint>

namespace game {

class LocalShopTimer {
public:
    static std::int32_t& TimePlayed();
    static bool& IsFirstTimeVisitShop();
};

}  // namespace game
