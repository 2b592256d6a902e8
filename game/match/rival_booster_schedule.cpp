/*
 * Draws a random clock value for each answer and files it under the bot's booster id, then hands
 * that id out when the clock equals it. Planning must precede consulting, as the caller's schedule
 * links the two.
 */
#include "game/match/rival_booster_schedule.h"

#include "engine/random.h"
#include "game/rules/bot_rules.h"

namespace game {

std::vector<PlannedAnswer> planRivalAnswers(RivalBoosterSchedule& schedule,
                                            const std::vector<std::int32_t>& playerBoosters,
                                            engine::Random& random) {
    std::vector<PlannedAnswer> planned;
    for (std::int32_t id : playerBoosters) {
        if (!rules::isBoosterId(id)) continue;
        const rules::BotAnswer& a = rules::kBotAnswers[static_cast<std::size_t>(id)];
        const std::int32_t value = random.rangeInclusive(a.earliest, a.latest);
        // A repeated id overwrites this entry, while `planned` keeps both draws.
        schedule.at[static_cast<std::size_t>(a.booster)] = value;
        planned.push_back({a.booster, value});
    }
    return planned;
}

std::optional<std::int32_t> consultRivalSchedule(RivalBoosterSchedule& schedule,
                                                 std::int32_t clock) {
    for (std::int32_t id = 0; id < 4; ++id) {
        std::int32_t& at = schedule.at[static_cast<std::size_t>(id)];
        // Needs an exact match, so a clock value never consulted leaves its booster unused.
        if (at == RivalBoosterSchedule::kNotPlanned || at != clock) continue;
        at = RivalBoosterSchedule::kSpent;
        return id;
    }
    return std::nullopt;
}

}  // namespace game
