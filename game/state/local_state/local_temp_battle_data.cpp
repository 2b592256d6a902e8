/*
 * Hands out references into one static struct, so every caller reads and writes the same values in
 * place. The struct is built on the first access, whichever accessor that is. The references stay
 * valid through ClearData, but it empties the optionals, so a pointer or reference to a value
 * inside one must not be kept across it.
 */
#include "game/state/local_state/local_temp_battle_data.h"

namespace game {

namespace {

struct Values {
    std::any mainRoom;
    std::optional<std::string> battleId;
    std::optional<std::vector<std::int32_t>> boosters;
    std::optional<std::vector<std::int32_t>> freeBoosters;
    std::optional<platform::ValueMap> player;
    std::optional<platform::ValueMap> rival;
    // Starts at the same 1 that ClearData restores; the two must change together.
    std::int32_t time = 1;
};

Values& values() {
    static Values v;
    return v;
}

}  // namespace

std::any& LocalTempBattleData::MainRoom() {
    return values().mainRoom;
}
std::optional<std::string>& LocalTempBattleData::BattleId() {
    return values().battleId;
}
std::optional<std::vector<std::int32_t>>& LocalTempBattleData::Boosters() {
    return values().boosters;
}
std::optional<std::vector<std::int32_t>>& LocalTempBattleData::FreeBoosters() {
    return values().freeBoosters;
}
std::optional<platform::ValueMap>& LocalTempBattleData::Player() {
    return values().player;
}
std::optional<platform::ValueMap>& LocalTempBattleData::Rival() {
    return values().rival;
}
std::int32_t& LocalTempBattleData::Time() {
    return values().time;
}

void LocalTempBattleData::ClearData() {
    auto& v = values();
    v.battleId.reset();
    v.boosters.reset();
    v.freeBoosters.reset();
    v.player.reset();
    v.rival.reset();
    v.time = 1;
}

}  // namespace game
