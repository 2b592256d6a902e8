// What one screen hands the next about the battle being set up or resumed: the battle id, the
// boosters taken in, both sides' descriptions from the game server and the clock of a resumed
// battle. Lives for the whole run, never saved; main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/value/value.h"

namespace game {

class LocalTempBattleData {
public:
    // The main room at the time the battle was prepared, as the room client hands it out.
    // Kept type-erased because no screen reads it back (the match screens ask the main-room
    // connection), and ClearData leaves it alone.
    static std::any& MainRoom();
    static std::optional<std::string>& BattleId();
    static std::optional<std::vector<std::int32_t>>& Boosters();
    static std::optional<std::vector<std::int32_t>>& FreeBoosters();
    static std::optional<platform::ValueMap>& Player();
    static std::optional<platform::ValueMap>& Rival();
    // The clock of a running battle that is being resumed; 1 when there is none.
    static std::int32_t& Time();

    // Drops the battle; `MainRoom` stays and `Time` goes back to 1.
    static void ClearData();
};

}  // namespace game
