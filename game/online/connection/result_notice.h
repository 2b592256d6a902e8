// A battle's result that reaches the game outside its match screen: one the server kept while
// the game was away (told right after a join), or a battle cancelled by a server restart. The
// stored profile takes the totals the result carries, and the player is told once, in words.
#pragma once

#include <string>

#include "game/online/room_messages/room_messages.h"
#include "game/state/records/player.h"

namespace game {

struct ResultNotice {
    std::string title;
    std::string message;
};

// "Match Cancelled!" with the server's words for a cancelled battle; otherwise the outcome
// against the rival and what it earned ("Gold +40, XP +20").
ResultNotice resultNotice(const MatchResult& result);

// The player's new totals (gold, gems, experience, level) from a result into a profile.
void applyResultTotals(Player& player, const MatchResult& result);

}  // namespace game
