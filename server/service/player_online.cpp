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

// Takes a player through an online battle, from the hero's strength and pull step to the payout.
// chargeOnlineEntry takes the gold and opens a battle row for the player; recordOnlineResults
// closes that row with a payout, or settleOpenOnlineBattles closes it with a refund. The row's
// ended state is what the two share, and it keeps them from both paying. keepResultNotice and
// takeBattleNotices carry the news to a player who missed the end.
std::optional<PlayerService::SelectedHero> PlayerService::selectedHero(int64_t playerId) {
    std::optional<SelectedHero> result;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return;
        const rules::HeroDef* def = rules::findHero(a->heroName);
        if (!def) return;
        SelectedHero s;
        s.player = toPlayer(tx, *a);
        // toPlayer sets heroLevel only when the selected hero is among the owned ones; the floor
        // of 1 gives toHero and heroStrength a valid level otherwise.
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
        // An empty result means that the gold did not suffice. Returning here comes before
        // updateAccount and addBattle, so neither the account nor a battle row is written.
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
        // Free boosters are left out, as they cost nothing: two bought and one free give the fee
        // plus twice kBoosterPrice. settleOpenOnlineBattles pays back this sum.
        battle.paidCoin =
            rules::kOnlineEntryFee + rules::kBoosterPrice * static_cast<int64_t>(boosters.size());
        battle.node = options_.node;
        tx.addBattle(battle);
        e.status = 200;
        e.boosters = *granted;
        e.player = toPlayer(tx, *a);
        kill_points::reach(kill_points::kOnlineChargeMade);
    });
    // The point above lies inside the transaction, this one after write has returned. A repeated
    // charge that found its row also has status 200 and reaches only this one.
    if (e.status == 200) kill_points::reach(kill_points::kOnlineChargeCommitted);
    return e;
}

// The outcomes can be fewer than the results, because a player without an account is left out:
// match them by playerId, not by position.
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
            // An ended row means that the battle is already closed for this player. The outcome
            // still carries the current profile, with paid left false.
            if (battle && battle->endedAtMs) {
                o.player = toPlayer(tx, *a);
                outcomes.push_back(std::move(o));
                continue;
            }
            // A result can come for a battle without an entry row. The row is added first so that
            // finishBattle has one to close, which is what a repeated call looks for.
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

std::vector<PlayerService::SettledBattle> PlayerService::settleOpenOnlineBattles(
    std::string_view node) {
    std::vector<SettledBattle> settled;
    const int64_t now = nowMs();
    store_.write([&](StoreTx& tx) {
        settled.clear();
        for (const BattleRow& row : tx.openBattlesOfNode(BattleKind::online, node)) {
            // The row is closed before the gold moves, and a false answer skips the refund. Adding
            // the coin first would pay for a row that had already ended.
            if (!tx.settleBattle(row.id, row.playerId, now)) continue;
            // A negative paidCoin means that no cost was recorded; 0 counts as a real cost and
            // refunds 0.
            const int64_t refund = row.paidCoin >= 0 ? row.paidCoin : rules::kOnlineEntryFee;
            if (auto a = tx.account(row.playerId)) {
                a->coin = static_cast<decltype(a->coin)>(a->coin + refund);
                tx.updateAccount(*a);
            }
            settled.push_back({row.id, row.playerId, refund});
        }
    });
    return settled;
}

std::vector<PlayerService::BattleNotice> PlayerService::takeBattleNotices(int64_t playerId) {
    bool any = false;
    store_.read([&](StoreTx& tx) { any = !tx.battlesToTell(playerId).empty(); });
    if (!any) return {};
    std::vector<BattleNotice> notices;
    // The list is read again here, since another call may have taken the notices between the read
    // and this write.
    store_.write([&](StoreTx& tx) {
        notices.clear();
        auto a = tx.account(playerId);
        if (!a) return;
        const game::Player player = toPlayer(tx, *a);
        for (const BattleRow& row : tx.battlesToTell(playerId)) {
            tx.markTold(row.id, playerId);
            BattleNotice n;
            n.battleId = row.id;
            n.notice = row.notice;
            n.refund = row.paidCoin >= 0 ? row.paidCoin : rules::kOnlineEntryFee;
            n.player = player;
            // With no other side that has an account, the rival fields keep their defaults. With
            // several, the last one found fills them.
            for (const BattleRow& side : tx.battleSides(row.id)) {
                if (side.playerId == playerId) continue;
                if (auto rival = tx.account(side.playerId)) {
                    n.rivalName = rival->username;
                    n.rivalHero = rival->heroName;
                    n.rivalLevel = rival->level;
                }
            }
            notices.push_back(std::move(n));
        }
    });
    return notices;
}

// The text is passed on unread; takeBattleNotices later returns it as the notice of that row.
void PlayerService::keepResultNotice(int64_t playerId, std::string_view battleId,
                                     std::string_view notice) {
    store_.write([&](StoreTx& tx) { tx.keepNotice(battleId, playerId, notice); });
}

}  // namespace server
