// The seven hero keys. Their position here is the portrait index every hero list uses and the
// order in which the bot match draws a rival; the display name is the capitalised key.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::array<std::string_view, 7> kHeroKeys = {"boy",   "zombie", "pirate", "robot",
                                                              "witch", "ninja",  "rostam"};

// Portrait index of a hero key, or nothing for a key the game does not know.
std::optional<int> heroIndex(std::string_view key);

// "boy" -> "Boy". Any other text is capitalised the same way.
std::string heroDisplayName(std::string_view key);

}  // namespace game
