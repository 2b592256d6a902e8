// Sample state for opening the bot match from a tool, before the main menu exists: a profile,
// the hero list, a login and settings written into the data directory when it has no profile
// yet, and the boosters handed over as the web API's game-start answer would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

// Parses "0,1,3" into booster ids; none for text that is not a list of whole numbers.
std::optional<std::vector<std::int32_t>> parseBoosterList(const std::string& text);

// Writes the sample save files (only where no profile is stored) and hands over `boosters`.
void prepareBotMatchSample(const std::vector<std::int32_t>& boosters);
// The same from a tool's "--boosters 0,1,3" option; false (and nothing written) for a bad list.
bool prepareBotMatchSample(const std::string& boosterList);

}  // namespace game
