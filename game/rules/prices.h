// What a match costs in gold: an online match its entry fee, each booster bought for it its
// price (boosters earned by a rewarded video are free); a bot match has no entry fee. The
// booster panel, the play-again button and the server's charge all read these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace game::rules {

inline constexpr std::int64_t kBoosterPrice = 34;
inline constexpr std::int64_t kOnlineEntryFee = 20;

// Gold an online match with `bought` bought boosters costs.
constexpr std::int64_t onlineMatchPrice(std::size_t bought) {
    return kOnlineEntryFee + kBoosterPrice * static_cast<std::int64_t>(bought);
}

}  // namespace game::rules
