// The state schema of the main room: `MainState` with its `battles`, each a `DefaultState`.
//
// Declared and decoded so that the room's state frames are understood; the game never acts on
// it (battles are driven by messages).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/room/value/value.h"

namespace game {

struct DefaultState {
    std::string id = "123";
};

struct MainState {
    std::map<std::string, DefaultState> battles;
};

// Empty when the map is not shaped like the schema ("battles" a map of maps with string ids;
// a battle without an id keeps the default).
std::optional<MainState> decodeMainState(const platform::ValueMap& state);

}  // namespace game
