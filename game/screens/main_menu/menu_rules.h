// The main menu's rules as plain functions and one small value: the experience bar, the
// booster placements, and the booster selection of the next match (its prices are
// game/rules/prices.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::menu {

// "xp/needed" with needed = level x 40; a level below 1 counts as 1.
std::string xpText(int level, std::int64_t xp);
// The bar's width in the menu's units: the share of the level reached x 100, plus 5 (8 with no
// experience at all); the share is clamped to 0..1, so the width stays within 8..105.
float xpBarWidth(int level, std::int64_t xp);

// The play button opens the booster panel: a bot match always, an online match with at least
// the entry fee.
bool canOpenBoosterPanel(int mode, std::int64_t coin);

// Placement names of the rewarded-video service, by booster id (0..3) or menu booster code
// (10, 20, 30, 40); "123456" for anything else.
std::string placementFor(int idOrCode);
// The booster id a booster placement grants; nothing for any other placement.
std::optional<int> boosterOfPlacement(const std::string& placement);
// The menu booster code of a booster id: (id + 1) x 10.
inline int menuCodeOf(int boosterId) {
    return (boosterId + 1) * 10;
}
inline int boosterOfMenuCode(int code) {
    return code / 10 - 1;
}

// The boosters chosen for the next match: bought with gold (`boosters`, charged later by the
// server) or earned by a video (`freeBoosters`). An id stands in at most one list.
class BoosterSelection {
public:
    explicit BoosterSelection(std::int64_t coin = 0) : coin_(coin) {}

    enum class Buy { Bought, NotEnoughGold, Refused };
    // Buying at the booster price leaves at least the entry fee.
    Buy buy(int id);
    void unbuy(int id);
    // A video's booster; false (nothing changes) when either list holds it already.
    bool earn(int id);
    bool holds(int id) const;
    bool full() const;
    // Drops both lists and gives back the gold.
    void reset(std::int64_t coin);

    std::int64_t coin() const { return coin_; }
    const std::vector<std::int32_t>& boosters() const { return boosters_; }
    const std::vector<std::int32_t>& freeBoosters() const { return freeBoosters_; }

private:
    std::int64_t coin_;
    std::vector<std::int32_t> boosters_;
    std::vector<std::int32_t> freeBoosters_;
};

}  // namespace game::menu
