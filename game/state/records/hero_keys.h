// The seven hero keys. Their position here is the portrait index every hero list uses and the
// order in which the bot match draws a rival; the display name is the capitalised key.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/heroes.h"

namespace game {

// The keys of the game's hero table, in its order.
inline constexpr std::array<std::string_view, rules::kHeroes.size()> kHeroKeys = [] {
    std::array<std::string_view, rules::kHeroes.size()> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = rules::kHeroes[i].key;
    return keys;
}();

// Portrait index of a hero key, or nothing for a key the game does not know.
std::optional<int> heroIndex(std::string_view key);

// "boy" -> "Boy". Any other text is capitalised the same way.
std::string heroDisplayName(std::string_view key);

}  // namespace game
