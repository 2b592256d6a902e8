/*
 * Turns prices, countdowns, hero keys and the reasons for closed hero boxes into the short strings
 * the shop shows. The functions keep no state and work from their arguments alone, and input out
 * of range ends in a fixed text such as "0", a zero countdown or an empty string.
 */
#include "game/screens/shop/shop_texts.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "game/state/records/hero_keys.h"

namespace game::shop {

std::string costText(float cost) {
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), cost);
    if (error != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

std::string offerCountdownText(std::int32_t seconds) {
    const float t = static_cast<float>(seconds > 0 ? seconds : 0);
    // Each step floors one unit and passes the fraction on: 89100 seconds are 1.03125 days, then
    // 0.75 hours, then 45 minutes, giving "1d : 0h : 45m". Rounding happens at each step, so
    // integer division could show a different minute.
    const float inDays = t / 86400.0f;
    const int days = static_cast<int>(std::floor(inDays));
    const float inHours = (inDays - static_cast<float>(days)) * 24.0f;
    const int hours = static_cast<int>(std::floor(inHours));
    const int minutes = static_cast<int>(std::floor((inHours - static_cast<float>(hours)) * 60.0f));
    return std::to_string(days) + "d : " + std::to_string(hours) +
           "h : " + std::to_string(minutes) + "m";
}

std::string coinTimerText(std::int32_t seconds) {
    if (seconds < 0) seconds = 0;
    std::array<char, 32> buffer{};
    // Hours are not wrapped into days: 90000 seconds read "25 : 00 : 00".
    std::snprintf(buffer.data(), buffer.size(), "%02d : %02d : %02d", seconds / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return buffer.data();
}

std::string maxLevelText(std::string_view heroKey) {
    // The entries have to stay in the order of heroIndex.
    static constexpr std::array<const char*, 7> kMaxLevels = {"10", "10", "7", "7", "5", "5", "3"};
    auto index = heroIndex(heroKey);
    return index ? kMaxLevels[static_cast<std::size_t>(*index)] : "";
}

HeroLockLook heroLockLook(bool maxUpgradeBox, std::string_view heroKey, const Player& player,
                          const std::vector<Hero>& heros) {
    const Hero* hero = nullptr;
    for (const Hero& h : heros)
        if (h.name == heroKey) hero = &h;
    bool owned = false;
    for (const std::string& key : player.unlockedHeros)
        if (key == heroKey) owned = true;
    // A maxUpgrade of 0 must not count as reached, or a hero at level 0 would read "MAXED".
    if (maxUpgradeBox && hero && owned && hero->maxUpgrade > 0 &&
        hero->playerLevel >= hero->maxUpgrade)
        return {HeroLock::Maxed, "MAXED"};
    if (!maxUpgradeBox && owned) return {HeroLock::Owned, "OWNED"};
    // The level is tested before ownership, so a maximum upgrade of an unowned hero needing level
    // 8 reads "LEVEL 8" to a level 5 player, not "NOT OWNED".
    if (hero && player.level < hero->levelRequired)
        return {HeroLock::NotForSale, "LEVEL " + std::to_string(hero->levelRequired)};
    // A maximum upgrade is for a hero of one's own.
    if (maxUpgradeBox && !owned) return {HeroLock::NotForSale, "NOT OWNED"};
    return {HeroLock::NotForSale, ""};
}

}  // namespace game::shop
