// Player levels and the profile a new account starts with. A level is full at level x 40
// experience; experience beyond that raises the level and carries over.
#pragma once

#include <cstdint>
#include <string_view>

namespace game::rules {

inline constexpr std::int32_t kStartLevel = 1;
inline constexpr std::int64_t kStartXp = 20;
inline constexpr std::int64_t kStartCoin = 250;
inline constexpr std::int64_t kStartGem = 10;
inline constexpr std::string_view kStartHero = "boy";

// Experience at which `level` is full; the level bars show xp / this.
constexpr std::int64_t levelFullXp(std::int32_t level) {
    return static_cast<std::int64_t>(level) * 40;
}

struct LevelUp {
    std::int32_t level = 1;
    std::int64_t xp = 0;
};
// Adds experience, raising the level as often as it fills and carrying the rest over.
// Experience never drops below zero, and a level below 1 counts as 1.
LevelUp addExperience(std::int32_t level, std::int64_t xp, std::int64_t gained);

// A profile exactly as a new account has it: start-up begins the tutorial for it.
constexpr bool isStartingProfile(std::int32_t level, std::int64_t xp, std::int64_t coin) {
    return level == kStartLevel && xp == kStartXp && coin == kStartCoin;
}

}  // namespace game::rules
