// Sample state for opening the hero screens from a tool: a profile and the local server's seven
// heroes that between them show every slot state and every upgrade look, written into the data
// directory, and the hero whose page opens handed over.
//
//   boy     owned, level 2, its upgrade offered (the player is level 5)
//   zombie  owned and selected, level 3: the next upgrade waits for player level 7
//   rostam  owned at its maximum level 3
//   pirate  for sale (level 4 asked); robot, witch, ninja locked by level
#pragma once

#include <string>
#include <vector>

#include "game/state/records/hero.h"

namespace game {

// The seven heroes as the local server describes them, each at upgrade level 1.
std::vector<Hero> sampleServerHeroes();

// Writes the sample save files and hands over the page's hero. `choice` is a hero key,
// optionally followed by ",tutorial" for the tutorial's flags all false; false (and nothing
// written) for an unknown key or extra.
bool prepareHeroScreensSample(const std::string& choice);

}  // namespace game
