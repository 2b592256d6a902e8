// The screens' shared sound sources, found by the names of their scene objects (the "sounds"
// prefab holds all four). A scene without the source stays silent.
#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace game::furniture {

inline constexpr std::string_view kClickSound = "buttonClickSound";
inline constexpr std::string_view kBackClickSound = "backClickSound";
inline constexpr std::string_view kWarningSound = "warningSound";
inline constexpr std::string_view kPopUpSound = "popUpSound";

// Plays the AudioSource of the object `name` from its start; false when there is none.
bool playSound(engine::Engine& engine, std::string_view name);

}  // namespace game::furniture
