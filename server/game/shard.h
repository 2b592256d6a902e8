#pragma once
// The game server's threads, from the inside: what they share (Shared) and one game thread
// (Shard). Only game_server.cpp and the shard*.cpp files include this; each of those holds one
// part of a thread's work, named after the section below that it defines.

#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <spdlog/spdlog.h>
#include "server/game/battle.h"
#include "server/game/game_cluster.h"
#include "server/game/game_server.h"
#include "server/game/game_store.h"
#include "server/game/matchmaker.h"
#include "server/game/online_rules.h"
#include "server/game/room_connection.h"
#include "server/game/server_bot.h"
#include "server/game/write_batch.h"

namespace server::online::game_threads {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using platform::Value;
using platform::ValueMap;

inline constexpr std::uint16_t closeNormal = 1000;
inline constexpr std::uint16_t closeGoingAway = 1001;
// The session was taken over by a new join of the same account: the client must not reconnect
// by itself, or two devices on one account would take it from each other without end.
inline constexpr std::uint16_t closeReplaced = 4010;
// The session goes on at another node, named in the "redirect" frame sent before the close.
inline constexpr std::uint16_t closeMoved = 4011;

// Room error codes.
inline constexpr int errUnknownOp = 4001;
inline constexpr int errNotJoined = 4002;
inline constexpr int errAlreadyJoined = 4003;
inline constexpr int errUnknownRoom = 4004;
inline constexpr int errBadToken = 4005;
inline constexpr int errNoSession = 4006;
inline constexpr int errWrongType = 4007;
inline constexpr int errOverLimit = 4008;
inline constexpr int errServer = 4500;

struct Search {
    std::vector<int> bought;
    std::vector<int> free;
    bool hardMode = false;
};

struct Entrant {
    Fighter fighter;
    FighterProfile profile;
    Search search;
};

// A "match_making" request's data, or nothing when it is malformed.
std::optional<Search> readSearch(const ValueMap* data);

// The refusal of a search while the server stops.
inline constexpr std::string_view kRestarting = "The server is restarting, try again in a minute";
// What a player is told while the database cannot be reached, as the web API tells it.
inline constexpr std::string_view kStoreAway =
    "The server cannot reach its database. Try again shortly";

// The refusal of a search while the cluster's shared queue cannot be reached.
inline constexpr std::string_view kMatchmakingAway =
    "Matchmaking cannot be reached just now, try again in a minute";

// In a cluster, a search of this node as the shared queue knows it, with its start on this
// node's clock (for the bot rival and the expiry).
struct ClusterTicket {
    ClusterSearch search;
    TimePoint since{};
};

// A waiter whose ticket another node took: held for its second player (no bot, no expiry)
// until `until`; `reservation` once the second's node has told which player comes.
struct HeldWaiter {
    TimePoint until{};
    std::optional<Reservation> reservation;
};

// A second player on its way here from another node, and when that was told.
struct Arrival {
    Reservation reservation;
    TimePoint at{};
    bool claimed = false;  // its session is here and its profile is being read
};

// A connection's frames held until a search is answered: let go when the last holder goes.
struct HeldFrames {
    std::weak_ptr<RoomConnection> conn;
    explicit HeldFrames(std::weak_ptr<RoomConnection> c) : conn(std::move(c)) {}
    HeldFrames(const HeldFrames&) = delete;
    HeldFrames& operator=(const HeldFrames&) = delete;
    ~HeldFrames() {
        if (auto c = conn.lock()) c->resumeFrames();
    }
};
using FramesHeld = std::shared_ptr<HeldFrames>;

// The operator's line for a pairing.
void logPairing(const Pairing& p);

struct Shard;

// What every game thread shares. The atomics are read anywhere; the rest is guarded by `mutex`
// and touched only by rare events (joins, searches, pairings, session ends), never per frame.
struct Shared {
    GameStore& store;
    const GameServer::Settings settings;
    std::atomic<bool> stopped{false};
    std::atomic<bool> maintenance{false};
    // Counted from the moment a socket is handed over until it closes, so that the listener's
    // connection cap sees it without delay.
    std::atomic<std::size_t> liveConnections{0};
    std::atomic<std::uint64_t> nextConnection{1};
    std::atomic<std::uint64_t> statFinished{0};
    std::atomic<std::size_t> statSearching{0};
    // Counters for the operator, one step each of a battle's life.
    std::atomic<std::uint64_t> statSearches{0}, statPairings{0}, statStarted{0}, statSettled{0};
    // A stop under way: no new search, no pairing; running battles finish.
    std::atomic<bool> draining{false};
    // Battles made and not yet ended and stored, over every thread, up to date at once.
    std::atomic<std::size_t> liveBattles{0};

    std::mutex mutex;
    // The thread that holds each account's game state: its session, battle and missed result.
    // A session always lives on its account's thread.
    std::unordered_map<std::int64_t, Shard*> homeOf;
    std::unordered_map<std::string, Shard*> shardOfSession;
    // One matchmaker for all threads, so that players are paired first come, first served.
    Matchmaker matchmaker;
    std::unordered_map<std::int64_t, Entrant> entrants;
    std::unordered_set<std::int64_t> searchPending;
    // Paired players whose entry is being charged, with the battle they will be in.
    std::unordered_map<std::int64_t, std::string> startingOf;

    // ---- a node of a cluster (settings.cluster) -------------------------------------------------
    // The local matchmaker then only times the searches; the shared queue pairs them.
    const std::shared_ptr<GameCluster> cluster;
    std::atomic<std::uint64_t> statRedirects{0}, statCrossPairings{0}, statClusterFailures{0};
    // Under `mutex`: every search of this node in the shared queue, from its entry until it is
    // paired or ends; the waiters held for a second player; the second players expected here;
    // the searches whose withdrawal for a bot rival or an expiry is under way.
    std::unordered_map<std::int64_t, ClusterTicket> clusterTickets;
    std::unordered_map<std::int64_t, HeldWaiter> held;
    std::unordered_map<std::int64_t, Arrival> arriving;
    std::unordered_set<std::int64_t> withdrawing;

    Shared(GameStore& s, const GameServer::Settings& st)
        : store(s),
          settings(st),
          matchmaker({st.botRivalAfter, st.searchExpiry, !st.cluster}),
          cluster(st.cluster) {
        maintenance = st.maintenance;
    }

    // The battle a search of the account waits for, in any of its states. Call under the mutex.
    std::optional<std::string> searchingBattle(std::int64_t account) const {
        if (auto b = matchmaker.waitingBattle(account)) return b;
        if (auto t = clusterTickets.find(account); t != clusterTickets.end())
            return t->second.search.battleId;
        if (auto s = startingOf.find(account); s != startingOf.end()) return s->second;
        if (auto a = arriving.find(account); a != arriving.end())
            return a->second.reservation.battleId;
        return std::nullopt;
    }

    // A call to the cluster's shared store on the cluster thread, in order with every other;
    // a failure is counted and logged, and `work` runs no further.
    void clusterLater(std::function<void()> work) {
        asio::post(clusterPool, [this, work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& e) {
                clusterFailed(e);
            }
        });
    }
    void clusterFailed(const std::exception& e) {
        ++statClusterFailures;
        spdlog::warn("the cluster's shared store: {}", e.what());
    }

    // Forgets the account's search in the shared queue (withdrawn there). Call under the mutex.
    void forgetClusterSearch(std::int64_t account) {
        if (!cluster) return;
        held.erase(account);
        arriving.erase(account);
        if (clusterTickets.erase(account) == 0) return;
        clusterLater([c = cluster, account] { c->withdraw(account); });
    }

    // The account's thread; an account with none is given `here`. Call under the mutex.
    Shard* homeFor(std::int64_t account, Shard* here) {
        return homeOf.try_emplace(account, here).first->second;
    }

    // The searchers of a pairing taken out of the search, marked as being charged. Call under
    // the mutex.
    std::vector<Entrant> takeEntrants(const Pairing& p) {
        std::vector<Entrant> humans;
        for (std::int64_t account : {p.first, p.second}) {
            if (account == 0) continue;
            auto it = entrants.find(account);
            if (it == entrants.end()) continue;
            humans.push_back(std::move(it->second));
            entrants.erase(it);
            startingOf[account] = p.battleId;
        }
        return humans;
    }

    void dropSearch(std::int64_t account) {
        matchmaker.drop(account);
        entrants.erase(account);
        searchPending.erase(account);
        forgetClusterSearch(account);
    }

    // Last, so that it is joined before what its calls touch goes.
    asio::thread_pool clusterPool{1};
};

// One game thread: its connections, the sessions and battles of the accounts it holds, their
// bots and missed results, its own 25 ms tick and keep-alive sweep, and its own storage worker.
// Nothing in it is locked: other threads reach it only by posting to its io_context.
struct Shard {
    struct Seat;

    struct Session {
        std::string id;
        std::int64_t account = 0;
        std::shared_ptr<RoomConnection> conn;  // empty while the connection is lost
        TimePoint droppedAt{};
        Seat* seat = nullptr;  // the account's seat in a battle here, if any
    };

    // A connection with its session, so that a frame finds its player without a string look-up.
    struct Link {
        std::shared_ptr<RoomConnection> conn;
        Session* session = nullptr;
    };

    struct Slot {
        Battle battle;
        std::optional<ServerBot> bot;
        std::array<FighterProfile, 2> profiles{};
        bool hardMode = false;
        bool recording = false;
        TimePoint ropeSent{};
        // Each team's session while it has one, so that a tap's echoes need no look-up.
        std::array<Session*, 2> sessionOf{};
        std::size_t dueIndex = 0;  // its place in `dues`
    };

    // When the tick must next look at a battle.
    struct Due {
        TimePoint at;
        Slot* slot;
    };

    struct Seat {
        Slot* slot = nullptr;
        int team = 0;
    };

    struct MissedResult {
        std::string frame;
        TimePoint at;
        std::string battleId;
    };

    using Arrived = std::function<void(Shard&, const std::shared_ptr<RoomConnection>&)>;

    Shared& shared;
    GameStore& store;
    const GameServer::Settings& settings;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    WriteBatch writes{ioc};
    asio::thread_pool storePool{1};
    asio::steady_timer ticker{ioc};
    std::thread thread;
    const bool runsMatchmaker;

    RoomConnection::Callbacks callbacks;
    std::mt19937 rng;
    std::mt19937_64 idRng;
    std::unordered_map<std::uint64_t, Link> connections;
    std::unordered_map<std::string, Session> sessions;
    // Into `sessions`, whose nodes stay put: the hot path finds a player's socket in one step.
    std::unordered_map<std::int64_t, Session*> sessionOfAccount;
    std::unordered_map<std::string, std::unique_ptr<Slot>> battles;
    // Every battle here, in one flat array that the tick reads through, so that it touches
    // only the battles that have something to do (a start, the clock's next second, a bot).
    std::vector<Due> dues;
    std::unordered_map<std::int64_t, Seat> seats;
    std::unordered_map<std::int64_t, MissedResult> missedResults;
    TimePoint lastSweep{};
    // Where the rope frames are encoded; the connection copies them into its output.
    std::string scratch;
    std::vector<BattleEvent> events;

    // Connections held here or on their way here: where a new connection goes.
    std::atomic<std::size_t> load{0};
    std::atomic<std::size_t> statConnections{0}, statSessions{0}, statBattles{0};

    Shard(Shared& s, std::size_t index);

    // ---- plumbing (shard.cpp) -------------------------------------------------------------------

    // The thread's loop. While the thread has connections it wakes once a send window, reads
    // what came for all of them, runs what that set off and writes it out together, so that
    // neither a tap nor a reader wakes it in between; without connections it sleeps until a
    // handler comes. A window of 0: a plain io_context run.
    void run();
    std::string randomId(std::size_t length);

    // Runs a storage call on the worker thread and hands its answer back to this thread.
    template <class Work, class Done>
    void viaStore(Work work, Done done) {
        asio::post(storePool, [this, work = std::move(work), done = std::move(done)]() mutable {
            decltype(work()) result{};
            try {
                result = work();
            } catch (const std::exception& e) {
                spdlog::error("game server storage call failed: {}", e.what());
                result = {};
            }
            asio::post(ioc, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

    // A call to the cluster's shared store on the cluster thread; `done` gets its answer on this
    // thread, or nothing when the store could not be reached.
    template <class Work, class Done>
    void viaCluster(Work work, Done done) {
        asio::post(
            shared.clusterPool, [this, work = std::move(work), done = std::move(done)]() mutable {
                std::optional<decltype(work())> result;
                try {
                    result = work();
                } catch (const std::exception& e) {
                    shared.clusterFailed(e);
                }
                asio::post(ioc, [done = std::move(done), result = std::move(result)]() mutable {
                    done(std::move(result));
                });
            });
    }

    // As viaStore, but a call that throws (the database away) reaches `away(why)` instead of
    // `done`: an answer that could not be read is no verdict on the player (a token is not
    // wrong, a profile not missing, a result not void because the database was down). The
    // caller logs it, once per event.
    template <class Work, class Done, class Away>
    void viaStoreOrAway(Work work, Done done, Away away) {
        asio::post(storePool, [this, work = std::move(work), done = std::move(done),
                               away = std::move(away)]() mutable {
            decltype(work()) result{};
            std::optional<std::string> failed;
            try {
                result = work();
            } catch (const std::exception& e) {
                failed = e.what();
            }
            asio::post(ioc, [done = std::move(done), away = std::move(away),
                             failed = std::move(failed), result = std::move(result)]() mutable {
                if (failed) return away(*failed);
                done(std::move(result));
            });
        });
    }

    void createConnection(tcp::socket socket, http::request<http::string_body> request);
    void moveConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                        Arrived arrived);
    void migrateConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                           std::function<void(const std::shared_ptr<RoomConnection>&)> arrived);
    Link* linkOf(const RoomConnection& c);
    void error(RoomConnection& c, int code, std::string_view message);
    RoomConnection* connectionOf(std::int64_t account);
    void sendTo(std::int64_t account, std::string_view frame);
    void sendMessage(std::int64_t account, const Value& message);
    std::string battleOf(std::int64_t account) const;
    void attach(Session& s);
    void detach(Session& s);
    void releaseIfIdle(std::int64_t account);
    void shutdown();

    // ---- frames and sessions (shard_sessions.cpp) -----------------------------------------------

    void onFrame(RoomConnection& c, const ValueMap& frame);
    void join(RoomConnection& c, const ValueMap& frame, bool rejoin);
    void bind(const std::shared_ptr<RoomConnection>& conn, Session& s, bool rejoined);
    void unbind(Session& s);
    void finishJoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account);
    void finishRejoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                      const std::string& sessionId, int attempt);
    void receiveSession(std::optional<Session> s, std::optional<MissedResult> missed,
                        std::int64_t account);
    void sendAccountTo(Shard& target, std::int64_t account, std::function<void(Shard&)> then);
    void endSession(const std::string& id);
    void leave(RoomConnection& c);
    void onOverLimit(RoomConnection& c, const ValueMap& frame);
    void onClosed(RoomConnection& c);
    void sweepSessions(TimePoint now);
    // Tells the client to go on at another node, and closes with 4011.
    void redirect(RoomConnection& c, const std::string& url);

    // ---- room messages, searches and battle start (shard_searches.cpp) --------------------------

    void onRoomMessage(RoomConnection& c, Session& session, const ValueMap& message);
    // "get_match_status": first what the player is still to be told (settled battles from the
    // store, a missed result), then the status.
    void askMatchStatus(RoomConnection& c, std::int64_t account);
    void matchStatus(std::int64_t account);
    void refuse(std::int64_t account, int code, std::string_view message);
    void search(RoomConnection& c, std::int64_t account, const ValueMap* data);
    // `held`: the player's frames that wait for the search's answer, in a cluster.
    void enterSearch(std::int64_t account, const Search& request,
                     const std::optional<FighterProfile>& profile, FramesHeld held = nullptr);
    Fighter fighterFor(std::int64_t account, const FighterProfile& profile, const Search& request);
    // Hands the paired humans to the waiter's thread (`target`, which the registry already
    // names for both), where the battle is charged and made.
    void startPairing(const Pairing& p, std::int64_t account, std::vector<Entrant> humans,
                      Shard* target);
    void cancelSearch(std::int64_t account);
    void beginBattle(const Pairing& p, std::vector<Entrant> humans);
    void createBattle(const Pairing& p, std::vector<Entrant> humans,
                      const std::vector<EntryCharge>& charged);

    static std::int64_t entryPrice(std::size_t bought) {
        return game::rules::onlineMatchPrice(bought);
    }

    // ---- a node of a cluster: homes, the shared queue, reservations (shard_cluster.cpp) ---------

    // Makes this node the account's home before its join or re-join goes on (`then`), sends the
    // client to the live node that is its home, or takes over the home of a dead node and
    // settles that node's battles first. The shared store away: the join goes on here.
    void claimHome(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                   std::function<void()> then);
    // A search entered into the shared queue; `carried` is one that came along from another
    // node (its battle and its place).
    void enterClusterSearch(std::int64_t account, const Search& request,
                            const FighterProfile& profile, Fighter fighter,
                            const std::optional<ClusterSearch>& carried, FramesHeld held);
    // What the shared queue said to a search (`tell`: the player waits for its first answer)
    // or to a search put back.
    void onQueueAnswer(std::int64_t account, std::optional<QueueAnswer> answer, bool tell,
                       int attempt, FramesHeld held = nullptr);
    // The account's session is here and it was expected from another node: it is paired with
    // the waiter held for it, or searches on.
    void tryArrival(std::int64_t account);
    // Runs `work` on the thread that holds the account (here when none does).
    void onHomeOf(std::int64_t account, std::function<void(Shard&)> work);
    void advanceClusterSearches(TimePoint now, Matchmaker::Tick& tick);
    void putBack(std::int64_t account, const ClusterSearch& search, bool force);
    // A waiter of this node whose ticket was taken by a player who is gone searches on in its
    // old place (any thread).
    void giveBackWaiter(std::int64_t waiter);
    // A stopping node gives up the homes of its players who are in no battle here, so that
    // their next join is served by a node that stays (their sessions here stay until the stop).
    void releaseIdleHomes();

    // ---- battle events and results (shard_battles.cpp) ------------------------------------------

    Seat* seatFor(const Session& session, const ValueMap* data);
    void ready(const Session& session, const ValueMap* data);
    void tap(const Session& session, const ValueMap* data);
    void booster(const Session& session, const ValueMap* data);
    void toTeam(const Slot& slot, int team, std::string_view frame);
    void pump(Slot& slot, TimePoint now);
    void trackBattle(Slot& slot);
    void untrackBattle(Slot& slot);
    // Sets when the tick must next look at the battle; called after anything changed it.
    void reschedule(Slot& slot);
    void sendRope(Slot& slot, TimePoint now);
    void finishBattle(Slot& slot);
    // Writes a finished battle's result; while the database is away it tries again each
    // second, the players waiting for their result, so that a result is neither lost nor
    // shown with gold it did not pay.
    void recordResult(const std::string& id, std::vector<BattleRecord> records,
                      std::vector<int> teams, int attempt = 0);
    void deliverResults(const std::string& id, const std::vector<BattleRecord>& records,
                        const std::vector<int>& teams,
                        const std::optional<std::vector<RecordedResult>>& results);
    void deliverResult(std::int64_t account, std::string battleId, std::string frame);
    // Keeps a result for its player's next join, here and in the store (for after a restart).
    void keepMissedResult(std::int64_t account, std::string battleId, std::string frame);
    void deliverMissedResult(std::int64_t account);
    void sweepMissedResults(TimePoint now);

    // ---- the tick (shard_tick.cpp) --------------------------------------------------------------

    void scheduleTick();
    void advanceMatchmaker(TimePoint now);
    void tick();
};

}  // namespace server::online::game_threads
