// Every hand-over holder back to its state at launch, the save files untouched. A run never
// needs it (the holders start fresh with the process); tests that run many cases in one process
// call it in their set-up.
#pragma once

namespace game {

void resetHandOverHolders();

}  // namespace game
