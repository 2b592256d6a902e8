// Bot matches: the start that charges the boosters, and the result that pays once.

#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/service/player_changes.h"
#include "server/store/store.h"

namespace server {

using namespace player_changes;

// What needs no account is checked before the transaction opens: maintenance, the booster ids and
// the price shown. Those early replies never reach `keep`, which sees the replies made inside the
// transaction, refusals included.
game::GameStartedResponse PlayerService::startBotMatch(
    int64_t playerId, const game::GameStartedData& body,
    const KeepReply<game::GameStartedResponse>& keep) {
    using R = game::GameStartedResponse;
    // Maintenance is answered with status 200 and its own flag, not as a refusal; no battle is
    // opened and nothing is charged.
    if (options_.maintenance) {
        R r;
        r.status = 200;
        r.message = "Quorvi is under maintenance";
        r.haveMaintenance = true;
        return r;
    }
    std::vector<int> bought(body.boosters.begin(), body.boosters.end());
    std::vector<int> free(body.freeBoosters.begin(), body.freeBoosters.end());
    if (auto problem = boosterProblem(bought, free)) return refusal<R>(400, *problem);
    // The panel counted the boosters at the price it showed; another price is not charged.
    if (const auto cost = rules::kBoosterPrice * static_cast<std::int64_t>(bought.size());
        body.expectedCost != game::kNotSeen && body.expectedCost != cost)
        return refusal<R>(409, "The boosters cost " + std::to_string(cost) + " gold now");
    // Bought ids first, then free ones, the order in which takeBoosters builds its list too,
    // because the repeat check below compares whole lists: bought {2} and free {0} give {2, 0},
    // which does not equal a stored {0, 2}.
    std::vector<int> requested = bought;
    requested.insert(requested.end(), free.begin(), free.end());

    int64_t now = nowMs();
    R r;
    store_.write([&](StoreTx& tx) {
        [&] {
            auto a = tx.account(playerId);
            if (!a) return void(r = refusal<R>(401, kLoggedOut));
            // The client repeats a start whose reply it lost: the same request a moment later
            // gets the battle it already paid for instead of a second charge.
            if (auto open = tx.latestOpenBattle(playerId, BattleKind::bot);
                open && now - open->startedAtMs < kRepeatedStartMs &&
                open->hardMode == body.hardMode && open->boosters == requested) {
                // Answered from the stored battle; the return leaves gold, grants and open battles
                // untouched.
                r.status = 200;
                r.message = "Good luck";
                r.battleId = open->id;
                r.boosters.assign(open->boosters.begin(), open->boosters.end());
                return;
            }
            // The gold is taken from this copy of the row and counts only once updateAccount
            // stores it. A refusal for lack of gold comes before any grant is written, so it
            // changes nothing. The 0 is the entry fee: a bot match costs only its boosters.
            auto boosters = takeBoosters(tx, *a, bought, free, 0, now);
            if (!boosters) return void(r = refusal<R>(403, "Not enough gold for these boosters"));
            tx.updateAccount(*a);
            // Comes before addBattle, since the new battle would otherwise be among the open ones
            // being closed.
            tx.abandonOpenBattles(playerId, BattleKind::bot, now);
            BattleRow battle;
            battle.id = randomHex(12);
            battle.playerId = playerId;
            battle.kind = BattleKind::bot;
            battle.hardMode = body.hardMode;
            // The granted list, not the requested one: free boosters over the hourly limit are
            // missing from it.
            battle.boosters = *boosters;
            battle.startedAtMs = now;
            tx.addBattle(battle);
            r.status = 200;
            r.message = "Good luck";
            r.battleId = battle.id;
            r.boosters.assign(boosters->begin(), boosters->end());
        }();
        // The steps sit in a lambda of their own so that their early returns still lead here, and
        // the reply is kept in the same transaction as the change it reports.
        if (keep) keep(tx, r);
    });
    return r;
}

// The payment and the end of the battle are written in one transaction, so a later report finds
// the battle ended and takes the repeat path instead of being paid again.
game::MatchFinishedResponse PlayerService::endBotMatch(
    int64_t playerId, const game::GameResultData& body,
    const KeepReply<game::MatchFinishedResponse>& keep) {
    using R = game::MatchFinishedResponse;
    if (body.winStatus < -1 || body.winStatus > 1) return refusal<R>(400, "Unknown match result");
    int64_t now = nowMs();
    R r;
    store_.write([&](StoreTx& tx) {
        [&] {
            auto a = tx.account(playerId);
            if (!a) return void(r = refusal<R>(401, kLoggedOut));
            auto battle = tx.battle(body.battleId, playerId);
            // A battle of another kind gets the same answer as an unknown id, so this call cannot
            // pay a bot reward for it.
            if (!battle || battle->kind != BattleKind::bot) {
                return void(r = refusal<R>(404, "This battle does not exist"));
            }
            if (battle->endedAtMs) {
                // The client repeats a report whose reply it lost; the same result gets the same
                // answer again (paid once), so the player still sees the rewards.
                if (battle->winStatus != body.winStatus) {
                    return void(r = refusal<R>(409, "This battle has already ended"));
                }
                // Worked out again from the same two inputs as at the payment, the result and the
                // battle's stored mode; the account is only read here.
                auto reward = rules::botMatchReward(body.winStatus, battle->hardMode);
                r.status = 200;
                r.message = "This battle was already counted";
                r.player = toPlayer(tx, *a);
                // The value Payout has when no level was gained, so a repeated report announces no
                // level-up.
                r.newLevel = -1;
                r.earnedCoin = reward.coin;
                r.earnedXp = reward.xp;
                return;
            }
            int64_t length = now - battle->startedAtMs;
            // Both times come from the server's clock, not from the client. A clock turned back
            // gives a negative length, which is refused here too. The battle stays open, so the
            // same report can succeed later.
            if (length < rules::kMinBattleSeconds * 1000LL) {
                return void(r = refusal<R>(400, "This battle has not been played yet"));
            }
            if (length > rules::kBattleExpiryMinutes * 60 * 1000LL) {
                // Unlike a report that comes too early, one that comes too late closes the battle,
                // unpaid.
                tx.finishBattle(battle->id, playerId, now, kBattleAbandoned);
                return void(r = refusal<R>(409, "This battle has expired"));
            }
            auto reward = rules::botMatchReward(body.winStatus, battle->hardMode);
            // Changes only the copy of the row, which is stored on the next line. The length goes
            // in as seconds with their fraction: 95,500 ms becomes 95.5.
            Payout payout = pay(*a, body.winStatus, reward.coin, reward.xp, 0, length / 1000.0);
            tx.updateAccount(*a);
            tx.finishBattle(battle->id, playerId, now, body.winStatus);
            r.status = 200;
            r.message = body.winStatus > 0 ? "Victory" : body.winStatus < 0 ? "Defeat" : "Draw";
            r.player = toPlayer(tx, *a);
            r.newLevel = payout.newLevel;
            r.earnedCoin = reward.coin;
            r.earnedXp = reward.xp;
            r.newHeros = payout.newHeros;
        }();
        if (keep) keep(tx, r);
    });
    return r;
}

}  // namespace server
