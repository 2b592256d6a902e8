// The bot's answers to the boosters the player brought: for each booster kind, the clock
// value at which the bot uses it. Planned once at the start of the match, consulted at every
// step of the match clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {
class Random;
}

namespace game {

struct RivalBoosterSchedule {
    static constexpr std::int32_t kNotPlanned = -1;
    static constexpr std::int32_t kSpent = -5;  // an entry once used
    // By the bot's booster id 0..3.
    std::array<std::int32_t, 4> at{kNotPlanned, kNotPlanned, kNotPlanned, kNotPlanned};
};

struct PlannedAnswer {
    std::int32_t botBooster;
    std::int32_t clockValue;
};

// Plans the answer paired with each of the player's boosters, in list order (a repeated id is
// drawn again and the later draw wins). Ids outside 0..3 plan nothing. Returns what was
// planned, in order.
std::vector<PlannedAnswer> planRivalAnswers(RivalBoosterSchedule& schedule,
                                            const std::vector<std::int32_t>& playerBoosters,
                                            engine::Random& random);

// The bot's booster for clock value `clock`, if any: the first matching entry wins and is
// disarmed. Every entry fires at most once: a frozen clock restarts at the value it stopped
// at and consults the schedule again, which would otherwise use the same booster twice.
std::optional<std::int32_t> consultRivalSchedule(RivalBoosterSchedule& schedule,
                                                 std::int32_t clock);

}  // namespace game
