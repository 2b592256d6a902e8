// Battle events and results: the players' frames into a battle, its events out to them, and
// its result stored and delivered, also to a player who comes back later.

#include "server/game/shard.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>
#include "server/game/game_messages.h"

namespace server::online::game_threads {

using namespace std::chrono_literals;

namespace {
constexpr auto missedResultKept = 10min;

std::string sideName(const Fighter& f) {
    return f.accountId == 0 ? std::string("the server's bot")
                            : "account " + std::to_string(f.accountId);
}

const char* outcomeWord(int outcome) {
    return outcome > 0 ? "won" : outcome < 0 ? "lost" : "drew";
}

// One line for the operator per battle that ended: who, and how it went for each of them.
void logResult(const Battle& b, const std::vector<BattleRecord>& records,
               const std::vector<int>& teams, bool stored) {
    std::string sides;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!sides.empty()) sides += ", ";
        sides += "account " + std::to_string(records[i].accountId) + " (team " +
                 std::to_string(teams[i]) + ") " + outcomeWord(records[i].outcome) + " +" +
                 std::to_string(records[i].earnedCoin) + " gold +" +
                 std::to_string(records[i].earnedXp) + " xp";
    }
    spdlog::info("battle {} finished: winner team {}, {}{}", b.id(), b.winnerTeam(), sides,
                 stored ? "" : " (not stored)");
}
}  // namespace

Shard::Seat* Shard::seatFor(const Session& session, const ValueMap* data) {
    if (!data || !session.seat) return nullptr;
    const std::string* id = data->stringAt("battleId");
    if (!id || *id != session.seat->slot->battle.id()) return nullptr;
    return session.seat;
}

void Shard::ready(const Session& session, const ValueMap* data) {
    const std::int64_t account = session.account;
    Seat* seat = seatFor(session, data);
    if (!seat) return;
    Slot& slot = *seat->slot;
    const int team = seat->team;
    const TimePoint now = GameClock::now();
    slot.battle.advance(now);
    // The rope position attaches the client's match handler before "game_ready" comes.
    sendTo(account,
           messages::inMatchFrame(slot.battle.ropeFor(team), slot.battle.secondsLeft(), scratch));
    const bool wasRunning = slot.battle.phase() == Battle::Phase::Running;
    slot.battle.ready(team, now);
    if (wasRunning) sendMessage(account, messages::gameReady());
    pump(slot, now);
}

void Shard::tap(const Session& session, const ValueMap* data) {
    Seat* seat = seatFor(session, data);
    if (!seat) return;
    const std::string* playerId = data->stringAt("playerId");
    if (!playerId || *playerId != seat->slot->battle.side(seat->team).playerId) return;
    const TimePoint now = GameClock::now();
    seat->slot->battle.tap(seat->team, now);
    pump(*seat->slot, now);
}

void Shard::booster(const Session& session, const ValueMap* data) {
    Seat* seat = seatFor(session, data);
    if (!seat) return;
    std::optional<std::int32_t> id = data->intAt("boosterId");
    if (!id) return;
    const TimePoint now = GameClock::now();
    seat->slot->battle.useBooster(seat->team, *id, now);
    pump(*seat->slot, now);
}

void Shard::toTeam(const Slot& slot, int team, std::string_view frame) {
    if (const Session* s = slot.sessionOf[team - 1]; s && s->conn) s->conn->send(frame);
}

void Shard::pump(Slot& slot, TimePoint now) {
    if (slot.recording) return;
    slot.battle.advance(now);
    slot.battle.takeEvents(events);
    for (const BattleEvent& e : events) {
        switch (e.kind) {
            case BattleEvent::Kind::Started:
                ++shared.statStarted;
                spdlog::info("battle {} started: {} against {}", slot.battle.id(),
                             sideName(slot.battle.side(1)), sideName(slot.battle.side(2)));
                slot.ropeSent = now;
                for (int team : {1, 2})
                    toTeam(slot, team, messages::gameReadyFrame());
                break;
            case BattleEvent::Kind::Rope:
            case BattleEvent::Kind::Tick:
                sendRope(slot, now);
                break;
            case BattleEvent::Kind::Booster: {
                const std::string frame = messages::msgFrame(
                    messages::inMatchBooster(e.booster, slot.battle.side(e.team).playerId));
                // A freeze-pulling message freezes whichever client reads it.
                if (e.booster == rules::freezePulling) {
                    toTeam(slot, e.team == 1 ? 2 : 1, frame);
                } else {
                    for (int team : {1, 2})
                        toTeam(slot, team, frame);
                }
                break;
            }
            case BattleEvent::Kind::Finished:
                finishBattle(slot);
                reschedule(slot);
                return;
        }
    }
    reschedule(slot);
}

void Shard::trackBattle(Slot& slot) {
    slot.dueIndex = dues.size();
    dues.push_back({GameClock::now(), &slot});
    reschedule(slot);
}

void Shard::untrackBattle(Slot& slot) {
    const std::size_t i = slot.dueIndex;
    if (i >= dues.size() || dues[i].slot != &slot) return;
    dues[i] = dues.back();
    dues[i].slot->dueIndex = i;
    dues.pop_back();
}

void Shard::reschedule(Slot& slot) {
    TimePoint at = TimePoint::max();
    if (!slot.recording) {
        if (slot.bot) {
            // A bot acts at moments of its own: every tick.
            at = TimePoint::min();
        } else {
            at = slot.battle.nextChange();
            // A client hears from its battle every second, also while the clock stands still.
            if (slot.battle.phase() == Battle::Phase::Running)
                at = std::min(at, slot.ropeSent + 1s);
        }
    }
    dues[slot.dueIndex].at = at;
}

void Shard::sendRope(Slot& slot, TimePoint now) {
    slot.ropeSent = now;
    for (int team : {1, 2})
        toTeam(
            slot, team,
            messages::inMatchFrame(slot.battle.ropeFor(team), slot.battle.secondsLeft(), scratch));
}

void Shard::finishBattle(Slot& slot) {
    slot.recording = true;
    const Battle& b = slot.battle;
    const int winner = b.winnerTeam();
    std::vector<BattleRecord> records;
    std::vector<int> teams;
    for (int team : {1, 2}) {
        const Fighter& f = b.side(team);
        if (f.accountId == 0) continue;
        if (Session* s = slot.sessionOf[team - 1]) detach(*s);
        if (auto it = seats.find(f.accountId); it != seats.end() && it->second.slot == &slot)
            seats.erase(it);
        const rules::Reward reward = rules::rewardFor(winner, team, slot.hardMode);
        BattleRecord r;
        r.accountId = f.accountId;
        r.outcome = winner == 0 ? 0 : (winner == team ? 1 : -1);
        r.earnedXp = reward.xp;
        r.earnedCoin = reward.coin;
        r.secondsPlayed = std::chrono::duration<double>(GameClock::now() - b.createdAt()).count();
        records.push_back(r);
        teams.push_back(team);
    }
    recordResult(b.id(), std::move(records), std::move(teams));
}

void Shard::recordResult(const std::string& id, std::vector<BattleRecord> records,
                         std::vector<int> teams, int attempt) {
    viaStoreOrAway(
        [this, id, records]() { return store.recordBattle(id, records); },
        [this, id, records, teams, attempt](std::optional<std::vector<RecordedResult>> results) {
            if (attempt > 0) spdlog::info("battle {}: result stored at try {}", id, attempt + 1);
            deliverResults(id, records, teams, results);
        },
        [this, id, records, teams, attempt](const std::string& why) mutable {
            if (attempt == 0)
                spdlog::warn("battle {}: the result waits for the database ({})", id, why);
            // Written at most once however often it is tried: the store pays a side only
            // while its row is open. A node that dies meanwhile leaves the rows open, and
            // they are settled as a battle that could not finish.
            auto retry = std::make_shared<asio::steady_timer>(ioc, std::chrono::seconds(1));
            retry->async_wait([this, retry, id, attempt, records = std::move(records),
                               teams = std::move(teams)](boost::system::error_code ec) mutable {
                if (ec || !battles.count(id)) return;
                recordResult(id, std::move(records), std::move(teams), attempt + 1);
            });
        });
}

void Shard::deliverResults(const std::string& id, const std::vector<BattleRecord>& records,
                           const std::vector<int>& teams,
                           const std::optional<std::vector<RecordedResult>>& results) {
    auto it = battles.find(id);
    if (it == battles.end()) return;
    Slot& slot = *it->second;
    const bool stored = results && results->size() == records.size();
    if (!stored) spdlog::error("battle {}: the result could not be stored", id);
    std::array<RecordedResult, 2> byTeam{};
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const int team = teams[i];
        if (stored) {
            byTeam[team - 1] = (*results)[i];
        } else {
            // Nothing was written: show the outcome with the balances as they were.
            const FighterProfile& p = slot.profiles[team - 1];
            const int paid = entryPrice(slot.battle.side(team).boughtBoosters);
            byTeam[team - 1] = RecordedResult{p.level, p.xp, p.coin - paid, p.gem, -1, {}};
        }
    }
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const int team = teams[i];
        const int rival = team == 1 ? 2 : 1;
        const Fighter& rivalSide = slot.battle.side(rival);
        const int rivalLevel = rivalSide.accountId == 0 ? rivalSide.level : byTeam[rival - 1].level;
        // Gold is shown net of what the battle cost, so that it adds up to the new total
        // from the balance the player saw before the search.
        const int paid = entryPrice(slot.battle.side(team).boughtBoosters);
        const int xp = stored ? records[i].earnedXp : 0;
        const int coin = (stored ? records[i].earnedCoin : 0) - paid;
        deliverResult(records[i].accountId, id,
                      messages::msgFrame(messages::matchFinished(
                          slot.battle, team, byTeam[team - 1], rivalLevel, xp, coin)));
    }
    logResult(slot.battle, records, teams, stored);
    untrackBattle(slot);
    battles.erase(it);
    --shared.liveBattles;
    ++shared.statFinished;
    for (const BattleRecord& r : records)
        releaseIfIdle(r.accountId);
}

// Sends a battle's result to its player, or keeps it for their next join. The player may
// have gone to another thread's battle meanwhile: the result follows them there.
void Shard::deliverResult(std::int64_t account, std::string battleId, std::string frame) {
    if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end()) {
        if (RoomConnection* c = s->second->conn.get()) {
            c->send(frame);
            if (!seats.count(account)) c->send(messages::stateFrame(""));
        } else {
            keepMissedResult(account, std::move(battleId), std::move(frame));
        }
        return;
    }
    Shard* home;
    {
        std::lock_guard lock(shared.mutex);
        home = shared.homeFor(account, this);
    }
    if (home == this) {
        keepMissedResult(account, std::move(battleId), std::move(frame));
        return;
    }
    asio::post(home->ioc,
               [home, account, battleId = std::move(battleId), frame = std::move(frame)]() mutable {
                   home->deliverResult(account, std::move(battleId), std::move(frame));
               });
}

void Shard::keepMissedResult(std::int64_t account, std::string battleId, std::string frame) {
    // The store's copy outlives this process; it goes out first at the next join, in order
    // behind this write on this thread's storage worker.
    viaStore(
        [this, account, battleId, frame]() {
            store.keepResult(account, battleId, frame);
            return true;
        },
        [](bool) {});
    missedResults[account] = {std::move(frame), GameClock::now(), std::move(battleId)};
}

// A result whose player had no connection when the battle ended is sent once, right before
// the answer to their next "get_match_status" (a join asks at once), so that a player who
// comes back still sees it. Kept for a while only.
void Shard::deliverMissedResult(std::int64_t account) {
    auto it = missedResults.find(account);
    if (it == missedResults.end()) return;
    if (GameClock::now() - it->second.at < missedResultKept) sendTo(account, it->second.frame);
    missedResults.erase(it);
}

void Shard::sweepMissedResults(TimePoint now) {
    std::vector<std::int64_t> gone;
    for (auto it = missedResults.begin(); it != missedResults.end();) {
        if (now - it->second.at >= missedResultKept) {
            gone.push_back(it->first);
            it = missedResults.erase(it);
        } else {
            ++it;
        }
    }
    for (std::int64_t account : gone)
        releaseIfIdle(account);
}

}  // namespace server::online::game_threads
