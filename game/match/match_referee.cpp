/*
 * Weighs the clock and the rope's x in one call, then passes the verdict through a flag that
 * finishOnce sets for good.
 */
#include "game/match/match_referee.h"

#include "engine/game_object.h"
#include "game/match/match_clock.h"
#include "game/match/match_stage.h"
#include "game/rules/match_rules.h"

namespace game {

void MatchReferee::markTick() {
    if (engine::GameObject* rope = stage_.rope()) lastRopePosition_ = rope->x();
}

bool MatchReferee::watch(bool running) {
    bool ends = clock_.ranOut();
    engine::GameObject* rope = stage_.rope();
    if (running && rope && stage_.heroesAnimated()) {
        const double x = rope->x();
        // Measured from the last tick, not the last frame; an unmoved rope counts as the rival's.
        stage_.setPoses(lastRopePosition_ < x);
        ends = ends || rules::beyondEndLine(x);
    }
    return ends && finishOnce();
}

bool MatchReferee::finishOnce() {
    if (finished_) return false;
    finished_ = true;
    return true;
}

}  // namespace game
