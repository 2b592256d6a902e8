/*
 * Keeps the menu's rules free of widgets and requests, so that they depend on their arguments and
 * the price and level rules alone. A booster is known by an id, by a menu code on its video button
 * and by a placement name, and the functions here translate between these. The selection tracks
 * the gold locally: buying takes the price off, unbuying returns it, and a reset starts from a
 * given amount.
 */
#include "game/screens/main_menu/menu_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "game/rules/levels.h"
#include "game/rules/prices.h"

namespace game::menu {

namespace {
// The position is the booster id, so reordering the names would grant the wrong boosters.
const std::array<const char*, 4> kPlacements = {"extraPowerBooster", "freezePullingBooster",
                                                "reverseTimeBooster", "freezeTimeBooster"};
}  // namespace

std::string xpText(int level, std::int64_t xp) {
    return std::to_string(xp) + "/" + std::to_string(rules::levelFullXp(std::max(1, level)));
}

// Level 2 needs 80 xp, so 20 xp give 20 / 80 x 100 + 5 = 30. Negative xp counts as 0 and gives 8.
float xpBarWidth(int level, std::int64_t xp) {
    const std::int64_t needed = rules::levelFullXp(std::max(1, level));
    const std::int64_t reached = std::clamp<std::int64_t>(xp, 0, needed);
    return static_cast<float>(reached) / static_cast<float>(needed) * 100.0f +
           (reached != 0 ? 5.0f : 8.0f);
}

bool canOpenBoosterPanel(int mode, std::int64_t coin) {
    return mode != 0 || coin >= rules::kOnlineEntryFee;
}

std::string placementFor(int idOrCode) {
    if (idOrCode >= 0 && idOrCode < 4) return kPlacements[static_cast<std::size_t>(idOrCode)];
    // Only whole tens pass: 20 gives the name at index 1, while 25 falls through to the last
    // return.
    if (idOrCode % 10 == 0 && idOrCode >= 10 && idOrCode <= 40)
        return kPlacements[static_cast<std::size_t>(boosterOfMenuCode(idOrCode))];
    return "123456";
}

std::optional<int> boosterOfPlacement(const std::string& placement) {
    for (std::size_t i = 0; i < kPlacements.size(); ++i)
        if (placement == kPlacements[i]) return static_cast<int>(i);
    return std::nullopt;
}

BoosterSelection::Buy BoosterSelection::buy(int id) {
    if (holds(id)) return Buy::Refused;
    // Checked before anything changes. With a price of 10 and a fee of 20, say, 30 gold is just
    // enough and 29 is not.
    if (coin_ - rules::kBoosterPrice - rules::kOnlineEntryFee < 0) return Buy::NotEnoughGold;
    coin_ -= static_cast<int>(rules::kBoosterPrice);
    boosters_.push_back(id);
    return Buy::Bought;
}

// Gold comes back only for an id in the bought list; an earned or unknown id changes nothing, so
// repeated calls can't add gold.
void BoosterSelection::unbuy(int id) {
    auto it = std::find(boosters_.begin(), boosters_.end(), id);
    if (it == boosters_.end()) return;
    boosters_.erase(it);
    coin_ += static_cast<int>(rules::kBoosterPrice);
}

bool BoosterSelection::earn(int id) {
    if (holds(id)) return false;
    freeBoosters_.push_back(id);
    return true;
}

bool BoosterSelection::holds(int id) const {
    return std::find(boosters_.begin(), boosters_.end(), id) != boosters_.end() ||
           std::find(freeBoosters_.begin(), freeBoosters_.end(), id) != freeBoosters_.end();
}

bool BoosterSelection::full() const {
    return boosters_.size() + freeBoosters_.size() > 4;
}

void BoosterSelection::reset(std::int64_t coin) {
    boosters_.clear();
    freeBoosters_.clear();
    coin_ = coin;
}

}  // namespace game::menu
