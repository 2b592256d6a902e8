#pragma once
// The rival a player meets when no person came in time. It plays through the same battle calls
// as a person: it taps at a person's irregular rhythm and answers the boosters its rival
// brought with boosters of its own, each once, at a clock value drawn at the start.

#include <array>
#include <random>

#include "battle.h"

namespace server::game {

class ServerBot {
public:
    // The bot's side: a hero other than the strongest, a level near its rival's, a pull step a
    // little above its rival's (twice that in hard mode), and the answers to its boosters.
    static Fighter makeFighter(const Fighter& rival, bool hardMode, std::string playerId,
                               std::mt19937& rng);

    ServerBot(int team, const Fighter& me, std::mt19937& rng, TimePoint now);

    // Taps when its pause is over and uses a booster whose moment came.
    void act(Battle& battle, TimePoint now);
    TimePoint nextTap() const { return nextTap_; }

private:
    void pause(TimePoint from);

    int team_;
    std::mt19937& rng_;
    TimePoint nextTap_;
    std::array<int, 4> useAt_{-1, -1, -1, -1};  // clock value per booster id, -1 never
};

}  // namespace server::game
