/*
 * Turns the room's state map into a MainState, rejecting the whole map at the first battle of the
 * wrong shape.
 */
#include "game/online/room_messages/room_state.h"

namespace game {

std::optional<MainState> decodeMainState(const platform::ValueMap& state) {
    MainState out;
    const platform::ValueMap* battles = state.mapAt("battles");
    // No "battles" key means an empty state; a key holding something other than a map is an error.
    if (!battles) return state.contains("battles") ? std::nullopt : std::optional(out);
    for (const auto& [key, value] : *battles) {
        const platform::ValueMap* battle = value.asMap();
        if (!battle) return std::nullopt;
        DefaultState entry;
        if (const platform::Value* id = battle->find("id")) {
            if (!id->asString()) return std::nullopt;
            entry.id = *id->asString();
        }
        out.battles[key] = entry;
    }
    return out;
}

}  // namespace game
