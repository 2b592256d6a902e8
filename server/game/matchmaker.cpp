/*
 * Keeps one ticket for each searching account and a queue for each mode that holds the same
 * accounts, oldest first. The two must change together, since a queued account is looked up with
 * at(), which throws if its ticket is gone. A search either takes the front of its queue as its
 * rival or leaves a ticket, which waits for a later search, for advance(), or for cancel() or
 * drop(). Time comes in only as an argument, so bots and expiry happen just when the owner calls
 * advance().
 */
#include "server/game/matchmaker.h"

#include <algorithm>

#include "server/game/online_rules.h"

namespace server::online {

Matchmaker::Matchmaker(Settings settings) : settings_(settings) {}

// Trims cancels older than the window from the front, then counts the rest. With cancels at 0, 10
// and 20 s, a search at 30 s is refused; at 60 s the first has aged out, two remain, and it is
// allowed.
bool Matchmaker::coolingDown(std::int64_t account, TimePoint now) {
    auto it = cancels_.find(account);
    if (it == cancels_.end()) return false;
    auto& times = it->second;
    while (!times.empty() && now - times.front() >= rules::cancelWindow)
        times.pop_front();
    if (times.empty()) {
        cancels_.erase(it);
        return false;
    }
    return static_cast<int>(times.size()) >= rules::cancelsPerMinute;
}

Matchmaker::SearchResult Matchmaker::search(std::int64_t account, bool hardMode,
                                            std::string newBattleId, TimePoint now) {
    SearchResult result;
    if (auto it = tickets_.find(account); it != tickets_.end()) {
        // A repeated search keeps the one already running instead of queueing twice.
        result.battleId = it->second.battleId;
        return result;
    }
    if (coolingDown(account, now)) {
        result.refusal = rules::refusedCooldown;
        return result;
    }
    auto& queue = queues_[hardMode ? 1 : 0];
    if (settings_.pairs && !queue.empty()) {
        const std::int64_t rival = queue.front();
        queue.pop_front();
        // The rival's ticket leaves with its queue entry, and its battle id becomes the pair's, so
        // newBattleId goes unused and the searcher never gets a ticket.
        auto node = tickets_.extract(rival);
        result.battleId = node.mapped().battleId;
        result.pairing = Pairing{result.battleId, rival, account, hardMode};
        return result;
    }
    result.battleId = newBattleId;
    tickets_.emplace(account, Ticket{std::move(newBattleId), hardMode, now});
    queue.push_back(account);
    return result;
}

void Matchmaker::unqueue(std::int64_t account, bool hardMode) {
    auto& queue = queues_[hardMode ? 1 : 0];
    queue.erase(std::remove(queue.begin(), queue.end(), account), queue.end());
}

bool Matchmaker::cancel(std::int64_t account, TimePoint now) {
    auto it = tickets_.find(account);
    if (it == tickets_.end()) return false;
    unqueue(account, it->second.hardMode);
    tickets_.erase(it);
    cancels_[account].push_back(now);
    return true;
}

void Matchmaker::drop(std::int64_t account) {
    auto it = tickets_.find(account);
    if (it == tickets_.end()) return;
    unqueue(account, it->second.hardMode);
    tickets_.erase(it);
}

void Matchmaker::requeue(std::int64_t account, bool hardMode, std::string battleId,
                         TimePoint since) {
    if (tickets_.count(account)) return;
    auto& queue = queues_[hardMode ? 1 : 0];
    // Goes in before the first younger ticket, because advance() stops at the first one that is
    // too young. Between tickets from 5 s and 12 s, one from 8 s lands in the middle.
    auto at = std::find_if(queue.begin(), queue.end(),
                           [&](std::int64_t other) { return tickets_.at(other).since > since; });
    queue.insert(at, account);
    tickets_.emplace(account, Ticket{std::move(battleId), hardMode, since});
}

Matchmaker::Tick Matchmaker::advance(TimePoint now) {
    Tick tick;
    const bool bots = settings_.botRivalAfter > GameClock::duration::zero();
    for (auto& queue : queues_) {
        // Oldest first: once one ticket is too young for a bot, so is every later one.
        while (!queue.empty()) {
            const std::int64_t account = queue.front();
            const Ticket& t = tickets_.at(account);
            const auto waited = now - t.since;
            // The bot is tested first, so with bots on and a wait of 10 s against an expiry of 60
            // s, no ticket ever expires.
            if (bots && waited >= settings_.botRivalAfter) {
                tick.pairings.push_back(Pairing{t.battleId, account, 0, t.hardMode});
            } else if (waited >= settings_.searchExpiry) {
                tick.expired.push_back(account);
            } else {
                break;
            }
            // t points into tickets_, so the ticket is erased only after its last use.
            tickets_.erase(account);
            queue.pop_front();
        }
    }
    // coolingDown() trims only accounts that search again; this sweep forgets those whose latest
    // cancel has left the window.
    if (now - lastCancelSweep_ >= rules::cancelWindow) {
        lastCancelSweep_ = now;
        for (auto it = cancels_.begin(); it != cancels_.end();) {
            if (!it->second.empty() && now - it->second.back() >= rules::cancelWindow) {
                it = cancels_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return tick;
}

std::optional<std::string> Matchmaker::waitingBattle(std::int64_t account) const {
    auto it = tickets_.find(account);
    if (it == tickets_.end()) return std::nullopt;
    return it->second.battleId;
}

}  // namespace server::online
