/*
 * Turns one parsed battle result into the title and text of a popup, and separately copies its
 * totals into a profile. The two functions share no state.
 */
#include "game/online/connection/result_notice.h"

namespace game {

namespace {

// Zero takes the plus sign too: 40 gives "+40", 0 gives "+0", and -5 keeps its own minus.
std::string signedNumber(std::int32_t n) {
    return (n >= 0 ? "+" : "") + std::to_string(n);
}

}  // namespace

ResultNotice resultNotice(const MatchResult& result) {
    if (result.status == kResultCancelled)
        return {"Match Cancelled!", result.message.empty()
                                        ? "Match cancelled, your gold was returned"
                                        : result.message};
    const std::string& rival = result.rival.username;
    std::string outcome;
    // Must be tested before the branch that dereferences myTeam.
    if (!result.myTeam) {
        outcome = "Your match against " + rival + " is over.";
    } else if (result.winnerTeam == 0) {
        outcome = "A draw against " + rival + ".";
    } else if (result.winnerTeam == *result.myTeam) {
        outcome = "You won against " + rival + "!";
    } else {
        outcome = "You lost against " + rival + ".";
    }
    return {"Match Finished!", outcome + "\nGold " + signedNumber(result.earnedCoin) + ", XP " +
                                   signedNumber(result.earnedXp)};
}

void applyResultTotals(Player& player, const MatchResult& result) {
    // An absent total leaves the profile's value alone; the level is copied unconditionally.
    if (result.player.coin) player.coin = *result.player.coin;
    if (result.player.gem) player.gem = *result.player.gem;
    if (result.player.xp) player.xp = *result.player.xp;
    player.level = result.player.level;
}

}  // namespace game
