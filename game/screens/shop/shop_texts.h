// The shop's texts as plain functions: prices, the two countdowns and the maximum levels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game::shop {

// The shortest decimal that reads back as the same 32-bit float: 4.99f shows as "4.99" (not
// "4.9899998"), 10 as "10", 0 as "0".
std::string costText(float cost);

// The special offer's "1d : 3h : 0m", computed step by step in 32-bit float. A countdown that
// has run out reads "0d : 0h : 0m".
std::string offerCountdownText(std::int32_t seconds);

// The free gold's "01 : 02 : 05" (hours, minutes, seconds, two digits each).
std::string coinTimerText(std::int32_t seconds);

// The maximum hero level shown in the maximum-upgrade popup ("10" for "boy"); "" for a key the
// game does not know.
std::string maxLevelText(std::string_view heroKey);

}  // namespace game::shop
