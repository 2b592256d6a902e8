// The hero screens' rules as plain functions: what state a hero's slot shows, what an upgrade
// gives, and which look the upgrade button takes (what it costs is game/rules/heroes.h). The hero
// list and the hero page both read them, and the tests read them as tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/state/records/hero.h"
#include "game/state/records/player.h"

namespace game {

enum class HeroSlotState {
    Selected,  // owned and the one the player plays with
    Owned,     // owned, can be selected
    ForSale,   // not owned, the player's level reaches its required level
    Locked,    // not owned, the player's level is below its required level
};

bool ownsHero(const Player& player, std::string_view heroKey);
HeroSlotState heroSlotState(const Hero& hero, const Player& player);

// Strengths as the page shows them: computed in 32-bit float and truncated toward zero; a
// current strength of 0 or less shows as 2, and the gain counts from what is shown.
struct HeroStrengths {
    std::int32_t current = 0;
    std::int32_t next = 0;
    std::int32_t gain = 0;
};
HeroStrengths heroStrengths(const Hero& hero);

// The upgrade button's three looks, in the order of the page's sprite list.
enum class UpgradeLook { Available = 0, NotAvailable = 1, FullyUpgraded = 2 };

struct UpgradeOffer {
    UpgradeLook look = UpgradeLook::NotAvailable;
    // The player level that opens the next upgrade, shown on the unlock bar; none hides it.
    std::optional<std::int32_t> unlockLevel;
    std::int64_t price = 0;  // shown only when available
    bool available() const { return look == UpgradeLook::Available; }
};

// A hero the player does not own offers no upgrade (the server would refuse it). The
// tutorial's free upgrade is offered on an owned hero whatever the levels; otherwise a fully
// upgraded hero shows the maximum look before any level rule applies.
UpgradeOffer upgradeOffer(const Hero& hero, const Player& player, bool tutorialPending);

}  // namespace game
