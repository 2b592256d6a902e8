// The tick: every 25 ms the battles advance and their bots act; once a second the sweeps and
// keep-alives; on the first thread, the matchmaker's time-outs.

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
constexpr auto tickInterval = 25ms;
}  // namespace

void Shard::scheduleTick() {
    ticker.expires_after(tickInterval);
    ticker.async_wait([this](beast::error_code ec) {
        if (ec || shared.stopped) return;
        tick();
        scheduleTick();
    });
}

// The matchmaker's own time-outs (a bot rival, an expired search), run by one thread for
// all: each answer goes to the thread of the account it is for.
void Shard::advanceMatchmaker(TimePoint now) {
    struct BotBattle {
        Shard* at;
        Pairing pairing;
        std::vector<Entrant> humans;
    };
    std::vector<BotBattle> bots;
    std::vector<std::pair<Shard*, std::int64_t>> expired;
    if (shared.cluster) {
        Matchmaker::Tick t;
        {
            std::lock_guard lock(shared.mutex);
            if (shared.draining) return;
            t = shared.matchmaker.advance(now);
            shared.statSearching = shared.clusterTickets.size();
        }
        return advanceClusterSearches(now, t);
    }
    {
        std::lock_guard lock(shared.mutex);
        // A stop's drain has emptied the search: nobody is paired any more.
        if (shared.draining) return;
        Matchmaker::Tick t = shared.matchmaker.advance(now);
        for (const Pairing& p : t.pairings) {
            ++shared.statPairings;
            logPairing(p);
            std::vector<Entrant> humans = shared.takeEntrants(p);
            bots.push_back({shared.homeFor(p.first, this), p, std::move(humans)});
        }
        for (std::int64_t account : t.expired) {
            shared.entrants.erase(account);
            expired.emplace_back(shared.homeFor(account, this), account);
        }
        shared.statSearching = shared.matchmaker.waitingCount();
    }
    for (BotBattle& b : bots) {
        Shard* at = b.at;
        asio::post(at->ioc, [at, p = std::move(b.pairing), humans = std::move(b.humans)]() mutable {
            at->beginBattle(p, std::move(humans));
        });
    }
    for (const auto& e : expired) {
        asio::post(e.first->ioc, [at = e.first, account = e.second] {
            at->refuse(account, rules::refusedExpired, "No rival was found");
        });
    }
}

void Shard::tick() {
    const TimePoint now = GameClock::now();
    if (runsMatchmaker) advanceMatchmaker(now);
    // By index: a battle made meanwhile is added at the end, and none ends during the loop (a
    // finished one waits for its result to be stored).
    for (std::size_t i = 0; i < dues.size(); ++i) {
        if (dues[i].at > now) continue;
        Slot& slot = *dues[i].slot;
        if (slot.bot) slot.bot->act(slot.battle, now);
        pump(slot, now);
        // Also while the clock stands still: a client hears from its battle every second.
        if (!slot.recording && slot.battle.phase() == Battle::Phase::Running &&
            now - slot.ropeSent >= 1s) {
            sendRope(slot, now);
            reschedule(slot);
        }
    }
    if (now - lastSweep >= 1s) {
        lastSweep = now;
        sweepSessions(now);
        sweepMissedResults(now);
        for (auto& [id, link] : connections)
            link.conn->keepAlive(now, settings.pingAfter, settings.deadAfter);
    }
    statConnections = connections.size();
    statSessions = sessions.size();
    statBattles = battles.size();
}

}  // namespace server::online::game_threads
