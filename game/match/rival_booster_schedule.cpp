#include "game/match/rival_booster_schedule.h"

#include "engine/random.h"

namespace game {

namespace {

struct Answer {
    std::int32_t botBooster;
    std::int32_t from;
    std::int32_t to;
};

// By the player's booster id. The answers come late for early ids and early for late ones.
constexpr std::array<Answer, 4> kAnswers{{
    {1, 7, 11},   // extra power -> freeze pulling
    {0, 13, 17},  // freeze pulling -> extra power
    {3, 19, 23},  // reverse time -> freeze time
    {2, 25, 28},  // freeze time -> reverse time
}};

}  // namespace

std::vector<PlannedAnswer> planRivalAnswers(RivalBoosterSchedule& schedule,
                                            const std::vector<std::int32_t>& playerBoosters,
                                            engine::Random& random) {
    std::vector<PlannedAnswer> planned;
    for (std::int32_t id : playerBoosters) {
        if (id < 0 || id > 3) continue;
        const Answer& a = kAnswers[static_cast<std::size_t>(id)];
        const std::int32_t value = random.rangeInclusive(a.from, a.to);
        schedule.at[static_cast<std::size_t>(a.botBooster)] = value;
        planned.push_back({a.botBooster, value});
    }
    return planned;
}

std::optional<std::int32_t> consultRivalSchedule(RivalBoosterSchedule& schedule,
                                                 std::int32_t clock) {
    for (std::int32_t id = 0; id < 4; ++id) {
        std::int32_t& at = schedule.at[static_cast<std::size_t>(id)];
        if (at == RivalBoosterSchedule::kNotPlanned || at != clock) continue;
        at = RivalBoosterSchedule::kSpent;
        return id;
    }
    return std::nullopt;
}

}  // namespace game
