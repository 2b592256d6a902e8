// What the game server asks of the service: the selected hero, the online entry and the
// results of an online battle.

#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/service/kill_points.h"
#include "server/service/player_changes.h"
#include "server/store/store.h"

namespace server {

using namespace player_changes;

std::optional<PlayerService::SelectedHero> PlayerService::selectedHero(int64_t playerId) {
    std::optional<SelectedHero> result;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return;
        const rules::HeroDef* def = rules::findHero(a->heroName);
        if (!def) return;
        SelectedHero s;
        s.player = toPlayer(tx, *a);
        s.hero = toHero(*def, std::max(1, s.player.heroLevel));
        s.strength = rules::heroStrength(*def, s.hero.playerLevel);
        s.pullStep = rules::pullStep(s.strength);
        result = std::move(s);
    });
    return result;
}

PlayerService::OnlineEntry PlayerService::chargeOnlineEntry(int64_t playerId,
                                                            std::string_view battleId,
                                                            const std::vector<int>& boosters,
                                                            const std::vector<int>& freeBoosters,
                                                            bool hardMode) {
    OnlineEntry e;
    if (options_.maintenance) return {503, "Quorvi is under maintenance", {}, {}};
    if (auto problem = boosterProblem(boosters, freeBoosters)) return {400, *problem, {}, {}};
    int64_t now = nowMs();
    store_.write([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(e = {401, kLoggedOut, {}, {}});
        // The player's row of the battle is the charge's kept answer, written with it: a charge
        // asked again for the same battle (a retry after a lost answer or a restart) gets the
        // boosters it already paid for and pays nothing more.
        if (auto charged = tx.battle(battleId, playerId)) {
            e.status = 200;
            e.boosters = charged->boosters;
            e.player = toPlayer(tx, *a);
            return;
        }
        auto granted = takeBoosters(tx, *a, boosters, freeBoosters, rules::kOnlineEntryFee, now);
        if (!granted) return void(e = {403, "Not enough gold for this match", {}, {}});
        tx.updateAccount(*a);
        BattleRow battle;
        battle.id = std::string(battleId);
        battle.playerId = playerId;
        battle.kind = BattleKind::online;
        battle.hardMode = hardMode;
        battle.boosters = *granted;
        battle.startedAtMs = now;
        tx.addBattle(battle);
        e.status = 200;
        e.boosters = *granted;
        e.player = toPlayer(tx, *a);
        kill_points::reach(kill_points::kOnlineChargeMade);
    });
    if (e.status == 200) kill_points::reach(kill_points::kOnlineChargeCommitted);
    return e;
}

std::vector<PlayerService::OnlineOutcome> PlayerService::recordOnlineResults(
    std::string_view battleId, const std::vector<OnlineResult>& results) {
    std::vector<OnlineOutcome> outcomes;
    int64_t now = nowMs();
    store_.write([&](StoreTx& tx) {
        outcomes.clear();
        for (const auto& result : results) {
            OnlineOutcome o;
            o.playerId = result.playerId;
            auto a = tx.account(result.playerId);
            if (!a) continue;
            auto battle = tx.battle(battleId, result.playerId);
            if (battle && battle->endedAtMs) {
                o.player = toPlayer(tx, *a);
                outcomes.push_back(std::move(o));
                continue;
            }
            if (!battle) {
                BattleRow row;
                row.id = std::string(battleId);
                row.playerId = result.playerId;
                row.kind = BattleKind::online;
                row.startedAtMs = now;
                tx.addBattle(row);
            }
            Payout payout =
                pay(*a, result.winStatus, result.coin, result.xp, result.gem, result.secondsPlayed);
            tx.updateAccount(*a);
            tx.finishBattle(battleId, result.playerId, now, result.winStatus);
            o.paid = true;
            o.player = toPlayer(tx, *a);
            o.newLevel = payout.newLevel;
            o.newHeros = payout.newHeros;
            outcomes.push_back(std::move(o));
        }
    });
    return outcomes;
}

}  // namespace server
