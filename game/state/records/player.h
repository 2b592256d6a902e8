// The player's profile as the web API sends it and the save files keep it. A plain value: each
// screen reads its own copy from the save files and stores a changed one whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

struct Player {
    std::string username;
    std::int32_t level = 0;
    // Amounts are 64-bit end to end, so that no balance can wrap.
    std::int64_t xp = 0;
    std::int32_t rank = 0;
    std::string heroName;
    std::int32_t heroLevel = 0;
    std::vector<std::string> unlockedHeros;
    std::int64_t coin = 0;
    std::int64_t gem = 0;
    std::int32_t totalVictory = 0;
    std::int32_t totalDefeat = 0;
    std::int32_t totalDraw = 0;
    std::int32_t unlockedHerosCount = 0;
    std::int32_t power = 0;
    float timePlayed = 0;

    // Every field by its wire name, in wire order; JSON and the save files both walk this.
    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("username", s.username);
        f("level", s.level);
        f("xp", s.xp);
        f("rank", s.rank);
        f("heroName", s.heroName);
        f("heroLevel", s.heroLevel);
        f("unlockedHeros", s.unlockedHeros);
        f("coin", s.coin);
        f("gem", s.gem);
        f("totalVictory", s.totalVictory);
        f("totalDefeat", s.totalDefeat);
        f("totalDraw", s.totalDraw);
        f("unlockedHerosCount", s.unlockedHerosCount);
        f("power", s.power);
        f("timePlayed", s.timePlayed);
    }

    friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace game
