/*
 * Finds a hero key's position by exact comparison in list order, and builds its display name by
 * raising the first letter.
 */
#include "game/state/records/hero_keys.h"

#include <cctype>

namespace game {

std::optional<int> heroIndex(std::string_view key) {
    for (std::size_t i = 0; i < kHeroKeys.size(); ++i) {
        if (kHeroKeys[i] == key) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string heroDisplayName(std::string_view key) {
    std::string name(key);
    if (!name.empty()) {
        // toupper is undefined for negative values, so the char goes through unsigned char.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

}  // namespace game
