/*
 * Keeps the cluster's shared state in Redis: which node holds an account, who is searching, and
 * the reservations one node passes to another. Public calls mostly build an argument list, run one
 * Lua script through script(), and turn the array it returns into a claim or answer. A pairing is
 * carried on by reserve(), which pushes a JSON message to the waiter's node, where the thread
 * started by listen() pops it and calls arrived_. Redis failures reach callers as
 * ClusterUnavailable, while the inbox thread logs them and tries again. The destructor stops that
 * thread before the members it uses go away.
 */
#include "server/cluster/redis_game_cluster.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace server {

using online::ClusterSearch;
using online::ClusterUnavailable;
using online::HomeClaim;
using online::QueueAnswer;
using online::Reservation;

namespace {

using namespace std::chrono_literals;

// A taken ticket's mark outlives any reservation's wait for its second player.
constexpr const char* kTakenMs = "30000";
// A node that died leaves its inbox behind; nobody reads it after this.
constexpr const char* kInboxMs = "60000";

// ARGV: account, node.
constexpr const char* kClaimHome = R"lua(
local key = 'quorvi:home:' .. ARGV[1]
local home = redis.call('GET', key)
if home and home ~= ARGV[2] then
  local url = redis.call('GET', 'quorvi:node:' .. home)
  if url then return {'elsewhere', home, url} end
  redis.call('SET', key, ARGV[2])
  return {'taken', home}
end
if not home then redis.call('SET', key, ARGV[2]) end
return {'here'}
)lua";

// ARGV: account, node.
constexpr const char* kReleaseHome = R"lua(
local key = 'quorvi:home:' .. ARGV[1]
if redis.call('GET', key) == ARGV[2] then redis.call('DEL', key) end
return 1
)lua";

// The search itself, behind the put-back's guard below. ARGV: account, hard (0/1), battle,
// since (ms), node, the taken mark's life (ms), [force]. A ticket whose node is dead is thrown
// away on the way: its player is gone with the node, or is the one searching again.
constexpr const char* kTakeOrQueue = R"lua(
local me = ARGV[1]
local ticket = 'quorvi:ticket:' .. me
if redis.call('EXISTS', ticket) == 1 then
  local at = redis.call('HGET', ticket, 'node')
  if at == ARGV[5] or (at and redis.call('EXISTS', 'quorvi:node:' .. at) == 1) then
    return {'waiting', redis.call('HGET', ticket, 'battle') or ''}
  end
  -- The search died with its node, and its player, back elsewhere, searches anew.
  redis.call('DEL', ticket)
  redis.call('ZREM', 'quorvi:queue:0', me)
  redis.call('ZREM', 'quorvi:queue:1', me)
end
local queue = 'quorvi:queue:' .. ARGV[2]
while true do
  local oldest = redis.call('ZRANGE', queue, 0, 0)[1]
  if not oldest then break end
  redis.call('ZREM', queue, oldest)
  if oldest ~= me then
    local key = 'quorvi:ticket:' .. oldest
    local t = redis.call('HMGET', key, 'node', 'battle')
    redis.call('DEL', key)
    if t[1] then
      local url = redis.call('GET', 'quorvi:node:' .. t[1])
      if url then
        redis.call('SET', 'quorvi:taken:' .. oldest, me, 'PX', ARGV[6])
        return {'paired', oldest, t[1], t[2], url}
      end
    end
  end
end
redis.call('HSET', ticket, 'node', ARGV[5], 'battle', ARGV[3], 'hard', ARGV[2], 'since', ARGV[4])
redis.call('ZADD', queue, ARGV[4], me)
return {'queued', ARGV[3]}
)lua";

// Runs ahead of the search in the same EVAL. Without force, an account that still has a ticket or
// a taken mark gets 'skipped' and nothing changes. With force the mark is deleted and control
// falls through to the search, which may still answer 'waiting' if a live ticket exists.
constexpr const char* kRestoreGuard = R"lua(
if ARGV[7] == '1' then
  redis.call('DEL', 'quorvi:taken:' .. ARGV[1])
elseif redis.call('EXISTS', 'quorvi:taken:' .. ARGV[1], 'quorvi:ticket:' .. ARGV[1]) > 0 then
  return {'skipped'}
end
)lua";

// ARGV: account. 1: withdrawn (or nothing known of it), 0: taken by a second player.
constexpr const char* kWithdraw = R"lua(
local me = ARGV[1]
if redis.call('DEL', 'quorvi:ticket:' .. me) == 1 then
  redis.call('ZREM', 'quorvi:queue:0', me)
  redis.call('ZREM', 'quorvi:queue:1', me)
  return 1
end
if redis.call('EXISTS', 'quorvi:taken:' .. me) == 1 then return 0 end
return 1
)lua";

// ARGV: second, waiter's node, message, the inbox's life (ms).
constexpr const char* kReserve = R"lua(
if ARGV[1] ~= '0' then redis.call('SET', 'quorvi:home:' .. ARGV[1], ARGV[2]) end
local inbox = 'quorvi:inbox:' .. ARGV[2]
redis.call('RPUSH', inbox, ARGV[3])
redis.call('PEXPIRE', inbox, ARGV[4])
return 1
)lua";

constexpr std::chrono::milliseconds kQuietAfterFailure{500};

// Joined into one script so that no other node can act between the guard and the search. The guard
// has to use ARGV[1] directly, as the local `me` is declared only in the part that follows.
const std::string kRestoreScript = std::string(kRestoreGuard) + kTakeOrQueue;

// An index past the end gives an empty string, so a short answer such as {'here'} can be read
// without checking its size; a reply that is no array reads as empty throughout.
std::string text(const RedisReply& r, std::size_t i) {
    return i < r.elements.size() ? r.elements[i].text : std::string();
}

// The order is the scripts' ARGV[1] to ARGV[6], so a change here must be made in the Lua too. The
// hard flag must be "0" or "1", because the script appends it to 'quorvi:queue:' to pick the
// queue.
std::vector<std::string> searchArgs(std::int64_t account, const ClusterSearch& s,
                                    const std::string& node) {
    return {std::to_string(account),
            s.hardMode ? "1" : "0",
            s.battleId,
            std::to_string(s.sinceMs),
            node,
            kTakenMs};
}

// The field names are a format between nodes: readReservation on the receiving side looks up
// exactly these and drops a message that lacks one.
nlohmann::json toJson(const Reservation& r) {
    const ClusterSearch& s = r.secondSearch;
    return {{"kind", "reserve"},
            {"battle", r.battleId},
            {"waiter", r.waiter},
            {"second", r.second},
            {"search",
             {{"battle", s.battleId},
              {"hard", s.hardMode},
              {"bought", s.bought},
              {"free", s.free},
              {"since", s.sinceMs}}}};
}

// at() throws on a missing field and get() on a wrong type, so broken JSON, a half-filled message
// and another kind all end as nullopt. Extra fields are ignored.
std::optional<Reservation> readReservation(const std::string& text) {
    try {
        const auto j = nlohmann::json::parse(text);
        if (j.at("kind").get<std::string>() != "reserve") return std::nullopt;
        Reservation r;
        r.battleId = j.at("battle").get<std::string>();
        r.waiter = j.at("waiter").get<std::int64_t>();
        r.second = j.at("second").get<std::int64_t>();
        const auto& s = j.at("search");
        r.secondSearch.battleId = s.at("battle").get<std::string>();
        r.secondSearch.hardMode = s.at("hard").get<bool>();
        r.secondSearch.bought = s.at("bought").get<std::vector<int>>();
        r.secondSearch.free = s.at("free").get<std::vector<int>>();
        r.secondSearch.sinceMs = s.at("since").get<std::int64_t>();
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

RedisGameCluster::RedisGameCluster(std::shared_ptr<RedisClient> redis, std::string node,
                                   std::function<void(const std::string&)> takeOver)
    : redis_(std::move(redis)), node_(std::move(node)), takeOver_(std::move(takeOver)) {}

// Does nothing without a callback. Only RedisUnavailable is translated; whatever else the callback
// throws passes through unchanged.
void RedisGameCluster::settleDeadNode(const std::string& node) {
    if (!takeOver_) return;
    try {
        takeOver_(node);
    } catch (const RedisUnavailable& e) {
        throw ClusterUnavailable(e.what());
    }
}

RedisGameCluster::~RedisGameCluster() {
    // The thread uses redis_, arrived_ and mutex_, and destroying a std::thread that is still
    // joinable ends the process.
    stopListening();
}

RedisReply RedisGameCluster::script(const char* body, std::vector<std::string> args) {
    // "0" is the number of KEYS: the scripts build their key names themselves, so all arguments
    // arrive as ARGV.
    std::vector<std::string> command{"EVAL", body, "0"};
    for (auto& a : args)
        command.push_back(std::move(a));
    // A Redis that does not answer costs each call the client's whole time limit, and these
    // calls queue behind each other: for a moment after a failure they fail at once.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (now < quietUntil_.load()) throw ClusterUnavailable("Redis did not answer a moment ago");
    RedisReply reply;
    try {
        reply = redis_->command(command);
    } catch (const RedisUnavailable& e) {
        // The time is read anew because the failed call may itself have used up the limit. A call
        // begun at 0 ms that fails at 1000 ms keeps things quiet until 1500 ms; counted from `now`
        // the pause would have ended at 500 ms.
        quietUntil_ = std::chrono::steady_clock::now().time_since_epoch().count() +
                      std::chrono::steady_clock::duration(kQuietAfterFailure).count();
        throw ClusterUnavailable(e.what());
    }
    // An error reply becomes an exception but starts no quiet time, since Redis did answer.
    if (reply.type == RedisReply::Type::error) throw ClusterUnavailable("Redis: " + reply.text);
    return reply;
}

// The script has already decided and written by the time the answer is read. "elsewhere" changed
// nothing, as the other node's heartbeat is alive; "taken" means the home now names this node, and
// claim.node is the dead one that had it. 'here' leaves the claim as constructed.
HomeClaim RedisGameCluster::claimHome(std::int64_t account) {
    const RedisReply r = script(kClaimHome, {std::to_string(account), node_});
    HomeClaim claim;
    const std::string kind = text(r, 0);
    if (kind == "elsewhere") {
        claim.kind = HomeClaim::Kind::elsewhere;
        claim.node = text(r, 1);
        claim.url = text(r, 2);
    } else if (kind == "taken") {
        claim.kind = HomeClaim::Kind::takenOver;
        claim.node = text(r, 1);
    }
    return claim;
}

// The script deletes the key only while it still names this node, so a late release cannot remove
// a home that another node has claimed since.
void RedisGameCluster::releaseHome(std::int64_t account) {
    script(kReleaseHome, {std::to_string(account), node_});
}

void RedisGameCluster::restoreHome(std::int64_t account) {
    try {
        // NX writes only where no home exists, so another node's claim stands. This goes past
        // script(), and so neither heeds nor starts the quiet time.
        redis_->command({"SET", "quorvi:home:" + std::to_string(account), node_, "NX"});
    } catch (const RedisUnavailable& e) {
        throw ClusterUnavailable(e.what());
    }
}

QueueAnswer RedisGameCluster::queueAnswer(const RedisReply& r) {
    QueueAnswer a;
    const std::string kind = text(r, 0);
    if (kind == "waiting") {
        a.kind = QueueAnswer::Kind::waiting;
        a.battleId = text(r, 1);
    } else if (kind == "paired") {
        a.kind = QueueAnswer::Kind::paired;
        // The positions follow the script's {'paired', oldest, node, battle, url}; the account
        // comes back as text because it was a member of the sorted set.
        a.waiter = std::stoll(text(r, 1));
        a.node = text(r, 2);
        a.battleId = text(r, 3);
        a.url = text(r, 4);
    } else if (kind == "skipped") {
        a.kind = QueueAnswer::Kind::skipped;
    } else if (kind == "queued") {
        // Only the battle is filled in; the kind stays at QueueAnswer's default.
        a.battleId = text(r, 1);
    } else {
        throw ClusterUnavailable("unexpected answer from the search queue");
    }
    return a;
}

// If account 7 searches while account 3 is oldest in the queue, 3's ticket is deleted, a taken
// mark is set for 3 and 7 is told 'paired'. With nobody suitable there, 7's own ticket is stored,
// scored by sinceMs, and the answer is 'queued'.
QueueAnswer RedisGameCluster::search(std::int64_t account, const ClusterSearch& s) {
    return queueAnswer(script(kTakeOrQueue, searchArgs(account, s, node_)));
}

QueueAnswer RedisGameCluster::restore(std::int64_t account, const ClusterSearch& s, bool force) {
    auto args = searchArgs(account, s, node_);
    // Becomes ARGV[7], which only the guard reads.
    args.push_back(force ? "1" : "0");
    return queueAnswer(script(kRestoreScript.c_str(), std::move(args)));
}

// Deleting the ticket decides the race with a second player: pairing deletes it and sets the taken
// mark in one script, so either the withdrawal or the pairing wins. False means the pairing did.
// Once the mark has expired after 30 seconds, the answer is true again.
bool RedisGameCluster::withdraw(std::int64_t account) {
    return script(kWithdraw, {std::to_string(account)}).integer != 0;
}

// The script points the second player's home at the waiter's node before it queues the message,
// unless second is 0, when no home is written. Each message renews the inbox's whole lifetime.
void RedisGameCluster::reserve(const std::string& waiterNode, const Reservation& r) {
    script(kReserve, {std::to_string(r.second), waiterNode, toJson(r).dump(), kInboxMs});
}

void RedisGameCluster::listen(std::function<void(Reservation)> arrived) {
    // Set before the thread starts, so readInbox can use it without a lock. Call listen once per
    // object: stopping_ is never cleared, and assigning over a running thread ends the process.
    arrived_ = std::move(arrived);
    inbox_ = std::thread([this] { readInbox(); });
}

// May be called again, as the destructor does after an explicit stop. It must not be called from
// the arrived_ callback, which runs on the very thread being joined.
void RedisGameCluster::stopListening() {
    {
        // Setting the flag under the mutex keeps the thread from missing the wake-up between its
        // check and its sleep. The lock is released before the join, because the thread needs it
        // to finish its pass.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (inbox_.joinable()) inbox_.join();
}

void RedisGameCluster::readInbox() {
    const std::string inbox = "quorvi:inbox:" + node_;
    // Remembers the last state so that an outage logs one warning at its start and one line at its
    // end, not one per try.
    bool reachable = true;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The lock covers only stopping_ and the wait; held across BLPOP or the callback it would
        // block stopListening.
        lock.unlock();
        bool failed = false;
        try {
            // Bounded well inside the client's one-second command limit, so that a stop waits
            // half a second at most.
            const RedisReply r = redis_->command({"BLPOP", inbox, "0.5"});
            if (!reachable) spdlog::info("the node's inbox is reachable again");
            reachable = true;
            // BLPOP answers with the pair {key, message}, or nil when the time runs out. The
            // message has left the list by then, so nothing delivers it a second time.
            if (r.type == RedisReply::Type::array && r.elements.size() == 2) {
                if (auto reservation = readReservation(r.elements[1].text)) {
                    // The inner try also keeps a RedisUnavailable thrown by the callback from
                    // being taken for an unreadable inbox.
                    try {
                        arrived_(std::move(*reservation));
                    } catch (const std::exception& e) {
                        // One reservation lost is one waiter held for nobody, put back later.
                        spdlog::error("a reservation could not be taken in: {}", e.what());
                    }
                } else {
                    spdlog::warn("a message in the node's inbox that does not read was dropped");
                }
            }
        } catch (const RedisUnavailable& e) {
            if (reachable) spdlog::warn("the node's inbox cannot be read: {}", e.what());
            reachable = false;
            failed = true;
        }
        lock.lock();
        // A refused connection fails at once, so without this pause the loop would spin. A stop
        // ends the wait early.
        if (failed) wake_.wait_for(lock, 250ms, [this] { return stopping_; });
    }
}

}  // namespace server
