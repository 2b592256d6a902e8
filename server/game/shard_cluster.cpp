// A node of a cluster: where each account is at home, the search queue shared by every node,
// and the second player of a pairing sent to the waiter's node. Everything another node might
// change at the same moment is decided in the shared store (GameCluster); this thread keeps the
// local side: which searches of this node are queued there, held for a second player, or
// expected to arrive.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>
#include "server/game/game_messages.h"
#include "server/game/shard.h"

namespace server::online::game_threads {

using namespace std::chrono_literals;

namespace {

// A second player told to come who never does is forgotten after this.
constexpr auto arrivalLifetime = 30s;
// A second player whose waiter vanished between the queue's answer and its own look here
// searches again; the queue hands each ticket out once, so this ends quickly.
constexpr int searchAttempts = 5;

std::int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void Shard::onHomeOf(std::int64_t account, std::function<void(Shard&)> work) {
    Shard* at = this;
    {
        std::lock_guard lock(shared.mutex);
        if (auto h = shared.homeOf.find(account); h != shared.homeOf.end()) at = h->second;
    }
    asio::post(at->ioc, [at, work = std::move(work)] { work(*at); });
}

void Shard::claimHome(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                      std::function<void()> then) {
    viaCluster(
        [c = shared.cluster, account] { return c->claimHome(account); },
        [this, weak = std::weak_ptr<RoomConnection>(conn), account,
         then = std::move(then)](std::optional<HomeClaim> claim) mutable {
            auto conn = weak.lock();
            if (!conn || !conn->open()) return;
            // The shared store away: the join is served where it landed.
            if (!claim || claim->kind == HomeClaim::Kind::here) return then();
            if (claim->kind == HomeClaim::Kind::elsewhere) {
                spdlog::info("account {} is at home on node {}: sent there", account, claim->node);
                return redirect(*conn, claim->url);
            }
            // Its battles are settled before the join is answered, so that the
            // player's first status is told of them at once.
            spdlog::warn("account {} was at home on node {}, which is gone: taken over", account,
                         claim->node);
            viaStore(
                [this, node = claim->node] {
                    // By the claim-once path, logged as the heartbeat's would be; then here
                    // too, which finds nothing left unless no registry settled it.
                    try {
                        shared.cluster->settleDeadNode(node);
                    } catch (const std::exception& e) {
                        shared.clusterFailed(e);
                    }
                    return store.settleNodeLeftOpen(node);
                },
                [node = claim->node, then = std::move(then)](std::vector<SettledEntry> settled) {
                    for (const SettledEntry& e : settled)
                        spdlog::info("battle {} of node {} settled: account {}, {} gold returned",
                                     e.battleId, node, e.accountId, e.refund);
                    then();
                });
        });
}

void Shard::enterClusterSearch(std::int64_t account, const Search& request,
                               const FighterProfile& profile, Fighter fighter,
                               const std::optional<ClusterSearch>& carried, FramesHeld held) {
    const TimePoint now = GameClock::now();
    ClusterSearch cs;
    cs.battleId = carried ? carried->battleId : randomId(16);
    cs.hardMode = request.hardMode;
    cs.bought = request.bought;
    cs.free = request.free;
    cs.sinceMs = carried ? carried->sinceMs : wallMs();
    Matchmaker::SearchResult r;
    bool draining = false;
    {
        std::lock_guard lock(shared.mutex);
        draining = shared.draining;
        // Here only for its time, its cooldown and a repeated search: the shared queue pairs.
        if (!draining) r = shared.matchmaker.search(account, request.hardMode, cs.battleId, now);
        if (!draining && !r.refusal && r.battleId == cs.battleId) {
            shared.entrants[account] = Entrant{std::move(fighter), profile, request};
            shared.clusterTickets[account] = ClusterTicket{cs, now};
        }
    }
    if (draining) return refuse(account, rules::refusedMaintenance, kRestarting);
    if (r.refusal) return refuse(account, r.refusal, "Too many cancelled searches, wait a minute");
    if (r.battleId != cs.battleId)
        return sendMessage(account, messages::matchMakingWaiting(r.battleId));
    viaCluster([c = shared.cluster, account, cs] { return c->search(account, cs); },
               [this, account, held](std::optional<QueueAnswer> answer) {
                   onQueueAnswer(account, std::move(answer), true, 0, held);
               });
}

void Shard::onQueueAnswer(std::int64_t account, std::optional<QueueAnswer> answer, bool tell,
                          int attempt, FramesHeld held) {
    std::optional<ClusterTicket> ticket;
    {
        std::lock_guard lock(shared.mutex);
        if (auto t = shared.clusterTickets.find(account); t != shared.clusterTickets.end())
            ticket = t->second;
        // Unreachable at the first answer: the search is refused and ends here. A search put
        // back stays waiting for the next try.
        if (ticket && !answer && tell) {
            shared.clusterTickets.erase(account);
            shared.matchmaker.drop(account);
            shared.entrants.erase(account);
        }
    }
    // Cancelled or dropped meanwhile: its withdrawal follows this call on the cluster thread,
    // and a waiter whose ticket it took need not wait out a hold for nobody.
    if (!ticket) {
        if (!answer || answer->kind != QueueAnswer::Kind::paired) return;
        if (answer->node == shared.cluster->node()) return giveBackWaiter(answer->waiter);
        shared.clusterLater(
            [c = shared.cluster, node = answer->node,
             r = Reservation{answer->battleId, answer->waiter, 0, {}}] { c->reserve(node, r); });
        return;
    }
    if (!answer) {
        if (tell) refuse(account, rules::refusedMaintenance, kMatchmakingAway);
        return;
    }
    const ClusterSearch& mine = ticket->search;
    switch (answer->kind) {
        case QueueAnswer::Kind::skipped:
            return;
        case QueueAnswer::Kind::queued:
            if (!tell) return;
            ++shared.statSearches;
            spdlog::info("search: account {}{}, battle {}", account,
                         mine.hardMode ? " (hard mode)" : "", mine.battleId);
            return sendMessage(account, messages::matchMakingWaiting(mine.battleId));
        case QueueAnswer::Kind::waiting: {
            // A ticket of this account from before is in the queue: its battle it is.
            {
                std::lock_guard lock(shared.mutex);
                shared.clusterTickets[account].search.battleId = answer->battleId;
                shared.matchmaker.drop(account);
                shared.matchmaker.requeue(account, mine.hardMode, answer->battleId, ticket->since);
            }
            return sendMessage(account, messages::matchMakingWaiting(answer->battleId));
        }
        case QueueAnswer::Kind::paired:
            break;
    }
    const std::int64_t waiter = answer->waiter;
    const Pairing p{answer->battleId, waiter, account, mine.hardMode};
    if (answer->node != shared.cluster->node()) {
        // The battle is made on the waiter's node: this player goes there, carrying its search
        // in case the waiter is gone by the time it arrives.
        {
            std::lock_guard lock(shared.mutex);
            shared.clusterTickets.erase(account);
            shared.matchmaker.drop(account);
            shared.entrants.erase(account);
            // Paired: a cancel from now on gets no answer here; the found reply follows there.
            shared.startingOf[account] = p.battleId;
        }
        const Reservation reservation{p.battleId, waiter, account, mine};
        viaCluster(
            [c = shared.cluster, node = answer->node, reservation] {
                c->reserve(node, reservation);
                return true;
            },
            // The frames behind the search wait for the redirect: nothing here answers them.
            [this, account, p, node = answer->node, url = answer->url,
             held](std::optional<bool> sent) mutable {
                {
                    std::lock_guard lock(shared.mutex);
                    shared.startingOf.erase(account);
                }
                if (!sent) return refuse(account, rules::refusedMaintenance, kMatchmakingAway);
                ++shared.statSearches;
                ++shared.statCrossPairings;
                spdlog::info(
                    "paired: battle {}, account {} waiting on node {}, account {} sent there",
                    p.battleId, p.first, node, p.second);
                sendMessage(account, messages::matchMakingWaiting(p.battleId));
                auto s = sessionOfAccount.find(account);
                // Gone meanwhile: its next join is sent to its new home by the same rule.
                if (s == sessionOfAccount.end()) return;
                std::shared_ptr<RoomConnection> conn = s->second->conn;
                endSession(s->second->id);
                if (conn) redirect(*conn, url);
                held.reset();
            });
        return;
    }
    // The waiter searched on this node.
    std::vector<Entrant> humans;
    Shard* target = nullptr;
    {
        std::lock_guard lock(shared.mutex);
        const bool waiterHere = shared.clusterTickets.count(waiter) &&
                                shared.entrants.count(waiter) && !shared.startingOf.count(waiter);
        if (waiterHere) {
            for (std::int64_t a : {account, waiter}) {
                shared.clusterTickets.erase(a);
                shared.matchmaker.drop(a);
                shared.held.erase(a);
                shared.withdrawing.erase(a);
            }
            humans = shared.takeEntrants(p);
            target = shared.homeFor(waiter, this);
            if (target != this) {
                shared.homeOf[account] = target;
                if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end())
                    shared.shardOfSession[s->second->id] = target;
            }
        }
    }
    if (!target) {
        // The waiter left between the queue's answer and now: the search goes on.
        if (attempt + 1 >= searchAttempts) {
            {
                std::lock_guard lock(shared.mutex);
                shared.clusterTickets.erase(account);
                shared.matchmaker.drop(account);
                shared.entrants.erase(account);
            }
            return refuse(account, rules::refusedMaintenance, kMatchmakingAway);
        }
        return viaCluster([c = shared.cluster, account, mine] { return c->search(account, mine); },
                          [this, account, tell, attempt](std::optional<QueueAnswer> again) {
                              onQueueAnswer(account, std::move(again), tell, attempt + 1);
                          });
    }
    ++shared.statSearches;
    sendMessage(account, messages::matchMakingWaiting(p.battleId));
    startPairing(p, account, std::move(humans), target);
}

void Shard::putBack(std::int64_t account, const ClusterSearch& search, bool force) {
    viaCluster(
        [c = shared.cluster, account, search, force] { return c->restore(account, search, force); },
        [this, account](std::optional<QueueAnswer> answer) {
            onHomeOf(account, [account, answer = std::move(answer)](Shard& at) mutable {
                at.onQueueAnswer(account, std::move(answer), false, 0);
            });
        });
}

void Shard::tryArrival(std::int64_t account) {
    if (!sessionOfAccount.count(account)) return;
    Reservation r;
    {
        std::lock_guard lock(shared.mutex);
        auto a = shared.arriving.find(account);
        if (a == shared.arriving.end() || a->second.claimed) return;
        a->second.claimed = true;
        r = a->second.reservation;
    }
    viaStore(
        [this, account] { return store.fighter(account); },
        [this, account, r](std::optional<FighterProfile> profile) {
            Search request{r.secondSearch.bought, r.secondSearch.free, r.secondSearch.hardMode};
            std::vector<Entrant> humans;
            Shard* target = nullptr;
            std::optional<ClusterSearch> waiterBack;
            bool cancelled = false;
            {
                std::lock_guard lock(shared.mutex);
                cancelled = shared.arriving.erase(account) == 0 ||
                            !sessionOfAccount.count(account) || !profile;
                auto h = shared.held.find(r.waiter);
                const bool heldForMe = h != shared.held.end() && h->second.reservation &&
                                       h->second.reservation->second == account &&
                                       shared.entrants.count(r.waiter);
                if (heldForMe && cancelled) {
                    // The waiter need not wait out its hold for nobody.
                    shared.held.erase(h);
                    if (auto t = shared.clusterTickets.find(r.waiter);
                        t != shared.clusterTickets.end()) {
                        shared.matchmaker.requeue(r.waiter, t->second.search.hardMode,
                                                  t->second.search.battleId, t->second.since);
                        waiterBack = t->second.search;
                    }
                } else if (heldForMe) {
                    shared.held.erase(h);
                    shared.clusterTickets.erase(r.waiter);
                    shared.entrants[account] =
                        Entrant{fighterFor(account, *profile, request), *profile, request};
                    const Pairing p{r.battleId, r.waiter, account, request.hardMode};
                    humans = shared.takeEntrants(p);
                    target = shared.homeFor(r.waiter, this);
                    if (target != this) {
                        shared.homeOf[account] = target;
                        if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end())
                            shared.shardOfSession[s->second->id] = target;
                    }
                }
            }
            if (waiterBack) putBack(r.waiter, *waiterBack, true);
            if (cancelled) {
                if (!profile && sessionOfAccount.count(account))
                    refuse(account, rules::refusedOther, "No profile for this account");
                return;
            }
            if (target) {
                return startPairing(Pairing{r.battleId, r.waiter, account, request.hardMode},
                                    account, std::move(humans), target);
            }
            // The waiter is gone: this player's search goes on here, in its old place.
            ClusterSearch carried = r.secondSearch;
            carried.battleId = r.battleId;
            spdlog::info("account {} arrived for battle {}, whose waiter is gone: searching on",
                         account, r.battleId);
            enterClusterSearch(account, request, *profile, fighterFor(account, *profile, request),
                               carried, nullptr);
        });
}

void Shard::giveBackWaiter(std::int64_t waiter) {
    std::optional<ClusterSearch> back;
    {
        std::lock_guard lock(shared.mutex);
        auto t = shared.clusterTickets.find(waiter);
        // Paired meanwhile, or its bot rival or expiry is being decided: that stands.
        if (t == shared.clusterTickets.end() || !shared.entrants.count(waiter) ||
            shared.startingOf.count(waiter) || shared.withdrawing.count(waiter))
            return;
        shared.held.erase(waiter);
        if (!shared.matchmaker.waitingBattle(waiter))
            shared.matchmaker.requeue(waiter, t->second.search.hardMode, t->second.search.battleId,
                                      t->second.since);
        back = t->second.search;
    }
    spdlog::info("account {}: the player who took its ticket is gone; searching on", waiter);
    putBack(waiter, *back, true);
}

void Shard::releaseIdleHomes() {
    std::vector<std::int64_t> idle;
    {
        std::lock_guard lock(shared.mutex);
        for (const auto& [account, session] : sessionOfAccount)
            if (!seats.count(account) && !shared.startingOf.count(account)) idle.push_back(account);
    }
    if (idle.empty()) return;
    spdlog::info("stopping: {} players in no battle may be served by another node", idle.size());
    shared.clusterLater([c = shared.cluster, idle = std::move(idle)] {
        for (std::int64_t account : idle)
            c->releaseHome(account);
    });
}

void Shard::advanceClusterSearches(TimePoint now, Matchmaker::Tick& tick) {
    struct Withdrawal {
        std::int64_t account;
        std::optional<Pairing> bot;  // empty: the search expired
    };
    std::vector<Withdrawal> withdrawals;
    std::vector<std::pair<std::int64_t, ClusterSearch>> back;
    {
        std::lock_guard lock(shared.mutex);
        // A bot rival or an expiry takes a search only once the shared queue gave it up.
        for (const Pairing& p : tick.pairings) {
            shared.withdrawing.insert(p.first);
            withdrawals.push_back({p.first, p});
        }
        for (std::int64_t account : tick.expired) {
            shared.withdrawing.insert(account);
            withdrawals.push_back({account, std::nullopt});
        }
        for (auto it = shared.held.begin(); it != shared.held.end();) {
            if (it->second.until > now) {
                ++it;
                continue;
            }
            const std::int64_t account = it->first;
            it = shared.held.erase(it);
            auto t = shared.clusterTickets.find(account);
            if (t == shared.clusterTickets.end() || !shared.entrants.count(account)) continue;
            spdlog::info("account {}: the second player did not come; searching on", account);
            shared.matchmaker.requeue(account, t->second.search.hardMode, t->second.search.battleId,
                                      t->second.since);
            back.emplace_back(account, t->second.search);
        }
        for (auto it = shared.arriving.begin(); it != shared.arriving.end();) {
            if (!it->second.claimed && now - it->second.at >= arrivalLifetime) {
                it = shared.arriving.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [account, search] : back)
        putBack(account, search, true);
    const auto holdFor = settings.reservationWait;
    for (Withdrawal& w : withdrawals) {
        shared.clusterLater([this, w = std::move(w), holdFor] {
            bool withdrawn = true;
            try {
                withdrawn = shared.cluster->withdraw(w.account);
            } catch (const std::exception& e) {
                // Nobody can take a ticket from a store that cannot be reached.
                shared.clusterFailed(e);
            }
            Shard* at = nullptr;
            std::vector<Entrant> humans;
            {
                std::lock_guard lock(shared.mutex);
                shared.withdrawing.erase(w.account);
                if (!shared.entrants.count(w.account) || !shared.clusterTickets.count(w.account))
                    return;
                if (!withdrawn) {
                    // Taken by a second player on another node: held for it.
                    shared.held.try_emplace(w.account,
                                            HeldWaiter{GameClock::now() + holdFor, std::nullopt});
                    return;
                }
                shared.clusterTickets.erase(w.account);
                at = shared.homeFor(w.account, this);
                if (w.bot) {
                    humans = shared.takeEntrants(*w.bot);
                } else {
                    shared.entrants.erase(w.account);
                }
            }
            if (w.bot) {
                ++shared.statPairings;
                logPairing(*w.bot);
                asio::post(at->ioc, [at, p = *w.bot, humans = std::move(humans)]() mutable {
                    at->beginBattle(p, std::move(humans));
                });
            } else {
                asio::post(at->ioc, [at, account = w.account] {
                    at->refuse(account, rules::refusedExpired, "No rival was found");
                });
            }
        });
    }
}

}  // namespace server::online::game_threads
