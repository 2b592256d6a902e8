// Room messages, searches and battle start: a search, its cancel, the entry charge and the
// battle made from a pairing.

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

// Reads a booster list of ints; ids outside 0..3 are dropped (as the clients drop them), a
// repeated id counts once. Empty when an element is not an int.
std::optional<std::vector<int>> boosterList(const platform::ValueList& list) {
    std::vector<int> ids;
    for (const Value& v : list) {
        std::optional<std::int32_t> id = v.asInt();
        if (!id) return std::nullopt;
        if (*id < 0 || *id >= rules::boosterKinds) continue;
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    return ids;
}

}  // namespace

void logPairing(const Pairing& p) {
    if (p.second == 0) {
        spdlog::info("paired: battle {}, account {} with the server's bot", p.battleId, p.first);
    } else {
        spdlog::info("paired: battle {}, accounts {} and {}", p.battleId, p.first, p.second);
    }
}

std::optional<Search> readSearch(const ValueMap* data) {
    if (!data) return std::nullopt;
    std::optional<std::int32_t> mode = data->intAt("mode");
    const platform::ValueList* bought = data->listAt("boosters");
    const platform::ValueList* free = data->listAt("freeBoosters");
    std::optional<bool> hard = data->boolAt("hardMode");
    if (!mode || *mode != 0 || !bought || !free || !hard) return std::nullopt;
    Search s;
    auto b = boosterList(*bought);
    auto f = boosterList(*free);
    if (!b || !f) return std::nullopt;
    s.bought = std::move(*b);
    // A booster both bought and earned is brought once, and paid.
    for (int id : *f)
        if (std::find(s.bought.begin(), s.bought.end(), id) == s.bought.end()) s.free.push_back(id);
    s.hardMode = *hard;
    return s;
}

void Shard::onRoomMessage(RoomConnection& c, Session& session, const ValueMap& message) {
    const std::string* type = message.stringAt("type");
    if (!type) return;
    const ValueMap* data = message.mapAt("data");
    const std::int64_t account = session.account;
    if (*type == "in_match") {
        tap(session, data);
    } else if (*type == "get_match_status") {
        askMatchStatus(c, account);
    } else if (*type == "match_making") {
        search(c, account, data);
    } else if (*type == "left_the_match") {
        cancelSearch(account);
    } else if (*type == "game_ready") {
        ready(session, data);
    } else if (*type == "active_booster") {
        booster(session, data);
    } else if (*type == "match_finished") {
        // The client's clock ran out; the server's own clock decides.
        if (Seat* seat = seatFor(session, data)) pump(*seat->slot, GameClock::now());
    }
}

void Shard::askMatchStatus(RoomConnection& c, std::int64_t account) {
    // Frames behind it wait, so that they are answered after the status, in order.
    c.holdFrames();
    viaStore([this, account]() { return store.takeCancelled(account); },
             [this, account, weak = c.weak_from_this()](std::vector<CancelledBattle> told) {
                 for (const CancelledBattle& b : told) {
                     // The copy kept here as well is told now, not again.
                     if (auto m = missedResults.find(account);
                         m != missedResults.end() && m->second.battleId == b.battleId)
                         missedResults.erase(m);
                     if (!b.keptFrame.empty()) {
                         sendTo(account, b.keptFrame);
                         continue;
                     }
                     spdlog::info("battle {}: account {} told it was cancelled ({} gold returned)",
                                  b.battleId, account, b.refund);
                     sendMessage(account, messages::matchCancelled(b));
                 }
                 matchStatus(account);
                 if (auto conn = weak.lock()) conn->resumeFrames();
             });
}

void Shard::matchStatus(std::int64_t account) {
    deliverMissedResult(account);
    if (auto it = seats.find(account); it != seats.end()) {
        Battle& b = it->second.slot->battle;
        b.advance(GameClock::now());
        return sendMessage(account, messages::matchStatusInBattle(b, it->second.team));
    }
    std::optional<std::string> searching;
    {
        std::lock_guard lock(shared.mutex);
        searching = shared.searchingBattle(account);
    }
    if (searching) return sendMessage(account, messages::matchStatusSearching(*searching));
    sendMessage(account, messages::matchStatusIdle());
}

void Shard::refuse(std::int64_t account, int code, std::string_view message) {
    sendMessage(account, messages::matchMakingRefused(code, message));
}

void Shard::search(RoomConnection& c, std::int64_t account, const ValueMap* data) {
    std::optional<Search> request = readSearch(data);
    if (!request) return refuse(account, rules::refusedOther, "Bad search request");
    if (shared.maintenance) return refuse(account, rules::refusedMaintenance, "Under maintenance");
    if (shared.draining) return refuse(account, rules::refusedMaintenance, kRestarting);
    bool starting = false;
    bool pending = false;
    std::optional<std::string> waiting;
    {
        std::lock_guard lock(shared.mutex);
        starting = shared.startingOf.count(account) > 0;
        if (!starting) waiting = shared.searchingBattle(account);
        if (!starting && !waiting) pending = !shared.searchPending.insert(account).second;
    }
    if (seats.count(account) || starting)
        return refuse(account, rules::refusedOther, "Already in a battle");
    if (waiting) return sendMessage(account, messages::matchMakingWaiting(*waiting));
    if (pending) return;
    // Frames behind the search wait for its answer, so that they see the search.
    c.holdFrames();
    viaStoreOrAway([this, account]() { return store.fighter(account); },
                   [this, account, weak = c.weak_from_this(),
                    request = std::move(*request)](std::optional<FighterProfile> profile) {
                       // In a cluster the answer comes from the shared queue: the frames
                       // behind wait for it there.
                       FramesHeld held = std::make_shared<HeldFrames>(weak);
                       if (!shared.cluster) held.reset();
                       // Dropped while the profile was read: the search is gone.
                       {
                           std::lock_guard lock(shared.mutex);
                           if (!shared.searchPending.erase(account)) return;
                       }
                       enterSearch(account, request, profile, std::move(held));
                   },
                   [this, account, weak = c.weak_from_this()](const std::string& why) {
                       spdlog::warn("search of account {} refused: {}", account, why);
                       if (auto conn = weak.lock()) conn->resumeFrames();
                       {
                           std::lock_guard lock(shared.mutex);
                           if (!shared.searchPending.erase(account)) return;
                       }
                       refuse(account, rules::refusedMaintenance, kStoreAway);
                   });
}

void Shard::enterSearch(std::int64_t account, const Search& request,
                        const std::optional<FighterProfile>& profile, FramesHeld held) {
    if (!profile) return refuse(account, rules::refusedOther, "No profile for this account");
    // Checked now so that a poor player hears it at once; charged when the battle is made.
    if (profile->coin < entryPrice(request.bought.size()))
        return refuse(account, rules::refusedOther, "Not enough gold");
    Fighter f = fighterFor(account, *profile, request);
    if (shared.cluster)
        return enterClusterSearch(account, request, *profile, std::move(f), {}, std::move(held));
    const TimePoint now = GameClock::now();
    std::string newBattle = randomId(16);
    Matchmaker::SearchResult r;
    std::vector<Entrant> humans;
    Shard* target = this;
    bool draining = false;
    {
        std::lock_guard lock(shared.mutex);
        // Checked under the lock that the stop's drain takes: no search slips in behind it.
        draining = shared.draining;
        if (!draining)
            r = shared.matchmaker.search(account, request.hardMode, std::move(newBattle), now);
        if (!draining && !r.refusal) {
            shared.entrants[account] = Entrant{std::move(f), *profile, request};
            if (r.pairing) {
                humans = shared.takeEntrants(*r.pairing);
                // The battle goes to the player who waited, and this one follows it.
                target = shared.homeFor(r.pairing->first, this);
                if (target != this) {
                    shared.homeOf[account] = target;
                    if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end())
                        shared.shardOfSession[s->second->id] = target;
                }
            }
        }
    }
    if (draining) return refuse(account, rules::refusedMaintenance, kRestarting);
    if (r.refusal) return refuse(account, r.refusal, "Too many cancelled searches, wait a minute");
    ++shared.statSearches;
    spdlog::info("search: account {}{}, battle {}", account, request.hardMode ? " (hard mode)" : "",
                 r.battleId);
    sendMessage(account, messages::matchMakingWaiting(r.battleId));
    if (!r.pairing) return;
    startPairing(*r.pairing, account, std::move(humans), target);
}

Fighter Shard::fighterFor(std::int64_t account, const FighterProfile& profile,
                          const Search& request) {
    Fighter f;
    f.playerId = randomId(12);
    f.accountId = account;
    f.username = profile.username;
    f.heroName = profile.heroName;
    f.level = profile.level;
    f.pullStep = profile.pullStep;
    f.boughtBoosters = static_cast<int>(request.bought.size());
    return f;
}

void Shard::startPairing(const Pairing& p, std::int64_t account, std::vector<Entrant> humans,
                         Shard* target) {
    ++shared.statPairings;
    logPairing(p);
    if (target == this) return beginBattle(p, std::move(humans));
    sendAccountTo(*target, account, [p, humans = std::move(humans)](Shard& t) mutable {
        t.beginBattle(p, std::move(humans));
    });
}

// A cancel that crosses the found reply comes after the entry was charged: undoing the
// battle would cost the rival theirs, so the cancel is answered with the found reply again
// and the player goes into the battle they paid for. Every other cancel is confirmed, also
// one with nothing left to cancel, so that the client never waits in vain.
void Shard::cancelSearch(std::int64_t account) {
    if (auto seat = seats.find(account); seat != seats.end()) {
        const Battle& b = seat->second.slot->battle;
        sendMessage(account, messages::matchMakingFound(b, seat->second.team));
        return;
    }
    {
        std::lock_guard lock(shared.mutex);
        // Being charged: the found reply, or the refusal of a failed charge, follows.
        if (shared.startingOf.count(account)) return;
        shared.searchPending.erase(account);
        if (shared.matchmaker.cancel(account, GameClock::now())) shared.entrants.erase(account);
        // In a cluster the search may be held for a second player or on its way to the
        // queue: it ends all the same, and a second player who took it searches on.
        if (shared.clusterTickets.count(account)) shared.entrants.erase(account);
        shared.forgetClusterSearch(account);
    }
    sendMessage(account, messages::leftTheMatch());
}

// Charges the entry of every human of a pairing, then makes the battle here.
void Shard::beginBattle(const Pairing& p, std::vector<Entrant> humans) {
    if (humans.empty()) return;
    std::vector<std::pair<std::int64_t, Search>> charges;
    for (const Entrant& h : humans)
        charges.emplace_back(h.fighter.accountId, h.search);
    viaStore(
        [this, charges, id = p.battleId]() {
            std::vector<EntryCharge> out;
            // One by one: a charge that failed leaves the ones made before it known, so that a
            // player who paid plays (against the bot) instead of losing the entry.
            for (const auto& [account, search] : charges) {
                try {
                    out.push_back(store.chargeEntry(account, id, search.bought, search.free,
                                                    search.hardMode));
                } catch (const std::exception& e) {
                    spdlog::warn("battle {}: the entry of account {} could not be charged: {}", id,
                                 account, e.what());
                    out.push_back(EntryCharge{503, std::string(kStoreAway), {}});
                }
            }
            return out;
        },
        [this, p, humans = std::move(humans)](std::vector<EntryCharge> charged) mutable {
            createBattle(p, std::move(humans), charged);
        });
}

void Shard::createBattle(const Pairing& p, std::vector<Entrant> humans,
                         const std::vector<EntryCharge>& charged) {
    const TimePoint now = GameClock::now();
    {
        std::lock_guard lock(shared.mutex);
        for (const Entrant& h : humans)
            shared.startingOf.erase(h.fighter.accountId);
    }
    std::vector<Entrant> sides;
    for (std::size_t i = 0; i < humans.size(); ++i) {
        const std::int64_t account = humans[i].fighter.accountId;
        const EntryCharge* c = i < charged.size() ? &charged[i] : nullptr;
        if (!c || c->status != 200) {
            const int code =
                c && c->status == 503 ? rules::refusedMaintenance : rules::refusedOther;
            refuse(account, code, c && !c->message.empty() ? c->message : "Server error");
            releaseIfIdle(account);
            continue;
        }
        humans[i].fighter.boosters = c->boosters;
        sides.push_back(std::move(humans[i]));
    }
    if (sides.empty()) return;
    ++shared.liveBattles;
    // A rival whose charge failed is replaced by a bot: the other side has paid already.
    Fighter f2;
    FighterProfile p2;
    if (sides.size() == 2) {
        f2 = sides[1].fighter;
        p2 = sides[1].profile;
    } else {
        f2 = ServerBot::makeFighter(sides[0].fighter, p.hardMode, randomId(12), rng);
    }
    auto slot = std::make_unique<Slot>(
        Slot{Battle(p.battleId, sides[0].fighter, f2, now, settings.battleSeconds)});
    slot->profiles = {sides[0].profile, p2};
    slot->hardMode = p.hardMode;
    if (f2.isBot) slot->bot.emplace(2, slot->battle.side(2), rng, now);
    Slot* raw = slot.get();
    battles[p.battleId] = std::move(slot);
    trackBattle(*raw);
    for (int team : {1, 2}) {
        const std::int64_t account = raw->battle.side(team).accountId;
        if (account == 0) continue;
        seats[account] = Seat{raw, team};
        if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end())
            attach(*s->second);
        sendMessage(account, messages::matchMakingFound(raw->battle, team));
        sendTo(account, messages::stateFrame(p.battleId));
    }
}

}  // namespace server::online::game_threads
