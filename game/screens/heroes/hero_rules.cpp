/*
 * Pure decisions over a Hero and a Player, with no engine calls and no stored state. Ownership is
 * the base rule: both the slot state and the upgrade offer ask it first, matching the hero's name,
 * not its id, against the player's unlocked list.
 */
#include "game/screens/heroes/hero_rules.h"

#include <algorithm>

namespace game {

bool ownsHero(const Player& player, std::string_view heroKey) {
    return std::find(player.unlockedHeros.begin(), player.unlockedHeros.end(), heroKey) !=
           player.unlockedHeros.end();
}

HeroSlotState heroSlotState(const Hero& hero, const Player& player) {
    // Ownership comes before the level test, so an owned hero never shows as locked, even when its
    // required level is above the player's.
    if (ownsHero(player, hero.name))
        return player.heroName == hero.name ? HeroSlotState::Selected : HeroSlotState::Owned;
    return player.level < hero.levelRequired ? HeroSlotState::Locked : HeroSlotState::ForSale;
}

std::int32_t heroUpgradePrice(std::int32_t type, std::int32_t playerLevel) {
    std::int32_t base = 0;
    switch (type) {
        case 0:
            base = 50;
            break;
        case 1:
            base = 90;
            break;
        case 2:
            base = 170;
            break;
        case 3:
            base = 420;
            break;
        default:
            return 0;
    }
    // The formula below would give 0 at level 1, hence the separate case. Tier 1 costs 90 at level
    // 1, 90 * 2 - 90 = 90 at level 2 and 180 at level 3.
    if (playerLevel == 1) return base;
    std::int32_t price = base * playerLevel - base;
    // Only the cheapest tier is kept from going below its base.
    if (type == 0 && price < 0) return base;
    return price;
}

HeroStrengths heroStrengths(const Hero& hero) {
    HeroStrengths s;
    s.current = static_cast<std::int32_t>(heroStrength(hero, hero.playerLevel));
    // Must happen before the gain is taken: a current strength of 0 with a next of 3 shows as 2
    // and a gain of 1, not 3.
    if (s.current <= 0) s.current = 2;
    s.next = static_cast<std::int32_t>(heroStrength(hero, hero.playerLevel + 1));
    s.gain = s.next - s.current;
    return s;
}

UpgradeOffer upgradeOffer(const Hero& hero, const Player& player, bool tutorialPending) {
    UpgradeOffer offer;
    if (!ownsHero(player, hero.name)) return offer;
    const std::int32_t level = hero.playerLevel;
    const bool full = level >= hero.maxUpgrade;
    if (!tutorialPending) {
        if (full) {
            offer.look = UpgradeLook::FullyUpgraded;
            return offer;
        }
        // A hero at level 3 needs player level 7. A level 5 player gets unlockLevel 7, and the
        // look keeps its NotAvailable default.
        if (player.level < upgradeLevelNeeded(level)) {
            offer.unlockLevel = upgradeLevelNeeded(level);
            return offer;
        }
    }
    offer.look = UpgradeLook::Available;
    offer.price = heroUpgradePrice(hero.type, level);
    return offer;
}

}  // namespace game
