/*
 * Builds a computer rival and plays its side of a battle. A fighter is drawn first from the human
 * rival's level, pull step and boosters; the bot object then draws a clock value for each booster
 * that its own fighter carries. After that, repeated calls with the current time use the boosters
 * that are due and tap at random intervals. The random generator is held by reference, so it must
 * outlive the bot.
 */
#include "server/game/server_bot.h"

#include <algorithm>

#include "game/rules/bot_rules.h"
#include "game/rules/heroes.h"
#include "server/game/online_rules.h"

namespace server::online {

namespace {

// Each booster the rival brought is answered by its counterpart (the game's bot rules).
constexpr const auto& answers = game::rules::kBotAnswers;

constexpr std::array<const char*, 12> names{"Arya",  "Kian", "Nika", "Dara",  "Sami", "Rumi",
                                            "Leyla", "Omid", "Tara", "Navid", "Mina", "Babak"};

}  // namespace

Fighter ServerBot::makeFighter(const Fighter& rival, bool hardMode, std::string playerId,
                               std::mt19937& rng) {
    Fighter bot;
    bot.playerId = std::move(playerId);
    bot.isBot = true;
    std::uniform_int_distribution<std::size_t> hero(0, game::rules::kBotHeroCount - 1);
    bot.heroName = std::string(game::rules::kHeroes[hero(rng)].key);
    std::uniform_int_distribution<std::size_t> name(0, names.size() - 1);
    std::uniform_int_distribution<int> suffix(10, 99);
    bot.username = std::string(names[name(rng)]) + std::to_string(suffix(rng));
    std::uniform_int_distribution<int> levelOffset(-1, 2);
    // The offset runs from -1 to 2, so a level 1 rival could give 0; the floor lifts that to 1.
    bot.level = std::max(1, rival.level + levelOffset(rng));
    std::uniform_real_distribution<double> factor(game::rules::kBotStepFrom,
                                                  game::rules::kBotStepTo);
    bot.pullStep =
        rival.pullStep * factor(rng) * (hardMode ? game::rules::kBotHardModeFactor : 1.0);
    for (int id : rival.boosters) {
        // The id indexes the answer table below, so one outside the range is skipped first.
        if (id < 0 || id >= rules::boosterKinds) continue;
        const int answer = answers[static_cast<std::size_t>(id)].booster;
        // Two rival boosters may share an answer, which is still carried only once.
        if (std::find(bot.boosters.begin(), bot.boosters.end(), answer) == bot.boosters.end())
            bot.boosters.push_back(answer);
    }
    return bot;
}

ServerBot::ServerBot(int team, const Fighter& me, std::mt19937& rng, TimePoint now)
    : team_(team), rng_(rng) {
    for (int id : me.boosters) {
        for (const game::rules::BotAnswer& a : answers) {
            if (a.booster != id) continue;
            std::uniform_int_distribution<int> at(a.earliest, a.latest);
            useAt_[id] = at(rng_);
        }
    }
    pause(now);
}

void ServerBot::pause(TimePoint from) {
    std::uniform_int_distribution<int> ms(static_cast<int>(game::rules::kBotPauseFrom * 1000),
                                          static_cast<int>(game::rules::kBotPauseTo * 1000));
    nextTap_ = from + std::chrono::milliseconds(ms(rng_));
}

void ServerBot::act(Battle& battle, TimePoint now) {
    battle.advance(now);
    if (battle.phase() != Battle::Phase::Running) return;
    for (int id = 0; id < rules::boosterKinds; ++id) {
        if (useAt_[id] < 0 || battle.secondsLeft() > useAt_[id]) continue;
        // Cleared before the call, so the booster is tried once whatever the battle does with it.
        // The clock counts down: a drawn 40 waits at 41 and fires at 40 or at the first later
        // call.
        useAt_[id] = -1;
        battle.useBooster(team_, id, now);
        if (battle.phase() != Battle::Phase::Running) return;
    }
    // Catch up at most one tap per call: a late timer must not turn into a burst.
    if (now >= nextTap_) {
        battle.tap(team_, now);
        // Counted from now, not from the missed moment, so lost taps are not made up.
        pause(now);
    }
}

}  // namespace server::online
