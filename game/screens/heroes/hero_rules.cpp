/*
 * Works only from the records passed in and changes nothing. The slot state and the upgrade offer
 * both ask ownsHero first, and the strengths and offers take their numbers from game/rules.
 */
#include "game/screens/heroes/hero_rules.h"

#include <algorithm>

#include "game/rules/heroes.h"

namespace game {

bool ownsHero(const Player& player, std::string_view heroKey) {
    return std::find(player.unlockedHeros.begin(), player.unlockedHeros.end(), heroKey) !=
           player.unlockedHeros.end();
}

HeroSlotState heroSlotState(const Hero& hero, const Player& player) {
    // Ownership goes before level, so an owned hero never shows as Locked. For the rest, reaching
    // the level is enough: required 4 and player level 4 gives ForSale.
    if (ownsHero(player, hero.name))
        return player.heroName == hero.name ? HeroSlotState::Selected : HeroSlotState::Owned;
    return player.level < hero.levelRequired ? HeroSlotState::Locked : HeroSlotState::ForSale;
}

HeroStrengths heroStrengths(const Hero& hero) {
    HeroStrengths s;
    s.current = static_cast<std::int32_t>(
        rules::heroStrength(hero.strength, hero.upgradeStrength, hero.playerLevel));
    // Raised before the gain is taken: a computed 0 with a next strength of 5 shows 2 and a gain
    // of 3.
    if (s.current <= 0) s.current = 2;
    s.next = static_cast<std::int32_t>(
        rules::heroStrength(hero.strength, hero.upgradeStrength, hero.playerLevel + 1));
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
        // Returning here keeps the default NotAvailable look and a price of 0; only unlockLevel is
        // filled.
        if (player.level < rules::upgradeLevelNeeded(level)) {
            offer.unlockLevel = rules::upgradeLevelNeeded(level);
            return offer;
        }
    }
    offer.look = UpgradeLook::Available;
    offer.price = rules::upgradePrice(hero.type, level);
    return offer;
}

}  // namespace game
