// Sample state for looking at the main menu from a tool without a server: on top of a stored
// profile (the bot match sample's), a shop catalogue with free gold due, a login whose promo
// panel was seen, and this run's start-up checks counted as passed, so that the menu fills
// itself at once from the save files. Words of `extras` (comma separated) add: "rewards" a
// level-up with two new heroes, "tutorial" the tutorial's first menu hint, "promo" the promo
// panel.
#pragma once

#include <string>

namespace game {

// False (nothing changed) for an unknown word.
bool prepareMainMenuSample(const std::string& extras);

}  // namespace game
