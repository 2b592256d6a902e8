#pragma once

#include <string>
#include <vector>

namespace game {

// A data asset pairing hero pictures with their animation sets, both lists starting empty.
// Kept as the game defines it; the screens take pictures and sets by hero key instead.
struct HerosAnimatorSO {
    std::vector<std::string> herosSprite;
    std::vector<std::string> herosAnimator;
};

}  // namespace game
