// The shop's texts as plain functions: prices, the two countdowns, the maximum levels and why a
// hero's box is closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/records/hero.h"
#include "game/state/records/player.h"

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

// Why the catalogue closed a hero's box, so that each reason has a look of its own: the hero
// is the player's already (a hero box) or fully upgraded (a maximum-upgrade box), or it is not
// for sale yet (below its level, or a maximum upgrade of a hero the player does not own).
enum class HeroLock { Owned, Maxed, NotForSale };
struct HeroLockLook {
    HeroLock reason = HeroLock::NotForSale;
    std::string label;  // "OWNED", "MAXED", "LEVEL 8", or "" for a plain padlock
};
HeroLockLook heroLockLook(bool maxUpgradeBox, std::string_view heroKey, const Player& player,
                          const std::vector<Hero>& heros);

}  // namespace game::shop
