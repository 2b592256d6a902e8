#include "server/game/game_server.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>
#include "server/game/battle.h"
#include "server/game/game_messages.h"
#include "server/game/matchmaker.h"
#include "server/game/online_rules.h"
#include "server/game/room_connection.h"
#include "server/game/server_bot.h"
#include "server/http/accept_failures.h"

namespace server::online {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using platform::Value;
using platform::ValueMap;
using namespace std::chrono_literals;

namespace {

constexpr auto tickInterval = 25ms;
constexpr auto missedResultKept = 10min;
constexpr std::uint16_t closeNormal = 1000;
constexpr std::uint16_t closeGoingAway = 1001;
// The session was taken over by a new join of the same account: the client must not reconnect
// by itself, or two devices on one account would take it from each other without end.
constexpr std::uint16_t closeReplaced = 4010;

// Room error codes.
constexpr int errUnknownOp = 4001;
constexpr int errNotJoined = 4002;
constexpr int errAlreadyJoined = 4003;
constexpr int errUnknownRoom = 4004;
constexpr int errBadToken = 4005;
constexpr int errNoSession = 4006;
constexpr int errWrongType = 4007;
constexpr int errOverLimit = 4008;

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

    Shared(GameStore& s, const GameServer::Settings& st)
        : store(s), settings(st), matchmaker({st.botRivalAfter, st.searchExpiry}) {
        maintenance = st.maintenance;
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
    }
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
    };

    struct Seat {
        Slot* slot = nullptr;
        int team = 0;
    };

    struct MissedResult {
        std::string frame;
        TimePoint at;
    };

    using Arrived = std::function<void(Shard&, const std::shared_ptr<RoomConnection>&)>;

    Shared& shared;
    GameStore& store;
    const GameServer::Settings& settings;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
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
    std::unordered_map<std::int64_t, Seat> seats;
    std::unordered_map<std::int64_t, MissedResult> missedResults;
    TimePoint lastSweep{};
    // Where the rope frames are encoded; the connection copies them into its output.
    std::string scratch;
    std::vector<BattleEvent> events;

    // Connections held here or on their way here: where a new connection goes.
    std::atomic<std::size_t> load{0};
    std::atomic<std::size_t> statConnections{0}, statSessions{0}, statBattles{0};

    Shard(Shared& s, std::size_t index)
        : shared(s), store(s.store), settings(s.settings), runsMatchmaker(index == 0) {
        std::random_device device;
        rng.seed(settings.seed ? settings.seed + static_cast<std::uint32_t>(index) : device());
        idRng.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
        callbacks.frame = [this](RoomConnection& c, ValueMap&& f) { onFrame(c, f); };
        callbacks.overLimit = [this](RoomConnection& c, const ValueMap& f) { onOverLimit(c, f); };
        callbacks.closed = [this](RoomConnection& c) { onClosed(c); };
        scheduleTick();
        thread = std::thread([this] { ioc.run(); });
    }

    // ---- plumbing ---------------------------------------------------------------------------

    std::string randomId(std::size_t length) {
        static constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
        std::string id(length, 'x');
        for (char& c : id)
            c = alphabet[pick(idRng)];
        return id;
    }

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

    void createConnection(tcp::socket socket, http::request<http::string_body> request) {
        if (shared.stopped) {
            --shared.liveConnections;
            --load;
            return;
        }
        auto conn = std::make_shared<RoomConnection>(std::move(socket), callbacks,
                                                     shared.nextConnection++);
        connections.emplace(conn->id(), Link{conn});
        conn->start(std::move(request), settings.joinDeadline);
    }

    // Moves a connection to another thread and runs `arrived` there once it is. The connection
    // keeps its output and reads nothing until then.
    void moveConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                        Arrived arrived) {
        // One whose close was handled here already arrives closed, and is not counted there.
        const bool counted = connections.erase(conn->id()) > 0;
        if (counted) {
            --load;
            ++target.load;
        }
        migrateConnection(conn, target, [&target, counted, arrived = std::move(arrived)](
                                            const std::shared_ptr<RoomConnection>& c) {
            if (counted) target.connections.emplace(c->id(), Link{c});
            // Arrived after the stop closed this thread's connections.
            if (target.shared.stopped) c->close(closeGoingAway);
            arrived(target, c);
        });
    }

    void migrateConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                           std::function<void(const std::shared_ptr<RoomConnection>&)> arrived);

    Link* linkOf(const RoomConnection& c) {
        auto it = connections.find(c.id());
        return it == connections.end() ? nullptr : &it->second;
    }

    void error(RoomConnection& c, int code, std::string_view message) {
        c.send(messages::errorFrame(code, message));
    }

    RoomConnection* connectionOf(std::int64_t account) {
        auto s = sessionOfAccount.find(account);
        if (s == sessionOfAccount.end()) return nullptr;
        return s->second->conn.get();
    }

    void sendTo(std::int64_t account, std::string_view frame) {
        if (RoomConnection* c = connectionOf(account)) c->send(frame);
    }

    void sendMessage(std::int64_t account, const Value& message) {
        if (RoomConnection* c = connectionOf(account)) c->send(messages::msgFrame(message));
    }

    std::string battleOf(std::int64_t account) const {
        auto it = seats.find(account);
        return it == seats.end() ? std::string() : it->second.slot->battle.id();
    }

    // Ties a session to its account's seat, both ways, when the account is in a battle here.
    void attach(Session& s) {
        auto it = seats.find(s.account);
        if (it == seats.end()) return;
        s.seat = &it->second;
        it->second.slot->sessionOf[it->second.team - 1] = &s;
    }

    void detach(Session& s) {
        if (!s.seat) return;
        Session*& held = s.seat->slot->sessionOf[s.seat->team - 1];
        if (held == &s) held = nullptr;
        s.seat = nullptr;
    }

    // Gives up the account's place on this thread once nothing of it is left here, so that its
    // next join may start anywhere.
    void releaseIfIdle(std::int64_t account) {
        if (sessionOfAccount.count(account) || seats.count(account) ||
            missedResults.count(account))
            return;
        std::lock_guard lock(shared.mutex);
        auto home = shared.homeOf.find(account);
        if (home == shared.homeOf.end() || home->second != this) return;
        if (shared.startingOf.count(account) || shared.entrants.count(account) ||
            shared.searchPending.count(account))
            return;
        shared.homeOf.erase(home);
    }

    // ---- frames and sessions ----------------------------------------------------------------

    void onFrame(RoomConnection& c, const ValueMap& frame) {
        const std::string& op = *frame.stringAt("op");
        if (op == "msg") {
            Link* link = linkOf(c);
            if (!link || !link->session) return error(c, errNotJoined, "not joined");
            const ValueMap* message = frame.mapAt("message");
            if (!message) return error(c, errWrongType, "\"message\" must be a map");
            onRoomMessage(c, *link->session, *message);
        } else if (op == "join" || op == "rejoin") {
            join(c, frame, op == "rejoin");
        } else if (op == "leave") {
            leave(c);
        } else {
            error(c, errUnknownOp, "unknown op");
        }
    }

    void join(RoomConnection& c, const ValueMap& frame, bool rejoin) {
        if (!c.sessionId.empty() || c.joining) return error(c, errAlreadyJoined, "already joined");
        const std::string* room = frame.stringAt("room");
        if (!room) return error(c, errWrongType, "\"room\" must be a string");
        if (*room != "mainRoom") return error(c, errUnknownRoom, "unknown room");
        const Value* optionsValue = frame.find("options");
        const ValueMap* options = optionsValue ? optionsValue->asMap() : nullptr;
        if (optionsValue && !options) return error(c, errWrongType, "\"options\" must be a map");
        const std::string* token = options ? options->stringAt("token") : nullptr;
        if (!token || token->empty()) return error(c, errBadToken, "missing token");
        std::string sessionId;
        if (rejoin) {
            const std::string* sid = frame.stringAt("sessionId");
            if (!sid) return error(c, errWrongType, "\"sessionId\" must be a string");
            sessionId = *sid;
        }
        c.joining = true;
        // The frames sent behind the join are read once it is answered, on the thread that
        // answers it.
        c.holdFrames();
        std::weak_ptr<RoomConnection> weak = c.shared_from_this();
        viaStore([this, t = *token]() { return store.accountForToken(t); },
                 [this, weak, rejoin, sessionId](std::optional<std::int64_t> account) {
                     auto conn = weak.lock();
                     if (!conn || !conn->open()) return;
                     conn->joining = false;
                     if (!account) {
                         conn->resumeFrames();
                         return error(*conn, errBadToken, "invalid token");
                     }
                     if (rejoin) {
                         finishRejoin(conn, *account, sessionId, 0);
                     } else {
                         finishJoin(conn, *account);
                     }
                 });
    }

    void bind(const std::shared_ptr<RoomConnection>& conn, Session& s, bool rejoined) {
        s.conn = conn;
        if (Link* link = linkOf(*conn)) link->session = &s;
        conn->sessionId = s.id;
        conn->cancelJoinDeadline();
        conn->send(messages::joinedFrame(s.id, rejoined));
        conn->send(messages::stateFrame(battleOf(s.account)));
        conn->resumeFrames();
    }

    // Parts a session from its connection, which stays open.
    void unbind(Session& s) {
        if (!s.conn) return;
        if (Link* link = linkOf(*s.conn)) link->session = nullptr;
        s.conn->sessionId.clear();
        s.conn.reset();
    }

    void finishJoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account) {
        if (!conn->open()) return;
        Shard* home;
        {
            std::lock_guard lock(shared.mutex);
            home = shared.homeFor(account, this);
        }
        // The account's battle and old session live there: the new session goes to them.
        if (home != this) {
            return moveConnection(conn, *home, [account](Shard& s, const auto& c) {
                s.finishJoin(c, account);
            });
        }
        // One session per account: a new join replaces the old one, whose game state stays.
        std::string replaced;
        if (auto old = sessionOfAccount.find(account); old != sessionOfAccount.end()) {
            Session& o = *old->second;
            replaced = o.id;
            if (o.conn) {
                auto oldConn = o.conn;
                unbind(o);
                oldConn->close(closeReplaced);
            }
            detach(o);
            sessionOfAccount.erase(old);
            sessions.erase(replaced);
        }
        std::string id = randomId(20);
        Session& s = sessions[id];
        s.id = id;
        s.account = account;
        sessionOfAccount[account] = &s;
        attach(s);
        {
            std::lock_guard lock(shared.mutex);
            if (!replaced.empty()) shared.shardOfSession.erase(replaced);
            shared.shardOfSession[id] = this;
        }
        bind(conn, s, false);
    }

    void finishRejoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                      const std::string& sessionId, int attempt) {
        if (!conn->open()) return;
        auto it = sessions.find(sessionId);
        if (it == sessions.end()) {
            Shard* at = nullptr;
            {
                std::lock_guard lock(shared.mutex);
                if (auto f = shared.shardOfSession.find(sessionId);
                    f != shared.shardOfSession.end())
                    at = f->second;
            }
            if (at && at != this) {
                return moveConnection(conn, *at, [account, sessionId](Shard& s, const auto& c) {
                    s.finishRejoin(c, account, sessionId, 0);
                });
            }
            // The session is on its way to this thread with its account's new battle.
            if (at && attempt < 1000) {
                auto wait = std::make_shared<asio::steady_timer>(ioc, 2ms);
                wait->async_wait([this, wait, conn, account, sessionId, attempt](auto) {
                    finishRejoin(conn, account, sessionId, attempt + 1);
                });
                return;
            }
            conn->resumeFrames();
            return error(*conn, errNoSession, "no such session");
        }
        Session& s = it->second;
        if (s.account != account) {
            conn->resumeFrames();
            return error(*conn, errBadToken, "token of another account");
        }
        if (s.conn && s.conn != conn) {
            // The old connection is dead but not yet noticed; the session moves on.
            auto oldConn = s.conn;
            unbind(s);
            oldConn->drop();
        }
        bind(conn, s, true);
    }

    // Takes in a session sent here with its account (a pairing put its battle here).
    void receiveSession(std::optional<Session> s, std::optional<MissedResult> missed,
                        std::int64_t account) {
        if (missed && !missedResults.count(account)) missedResults[account] = std::move(*missed);
        if (!s) return;
        if (sessionOfAccount.count(account)) {
            // A join made while it was on its way replaced it.
            if (s->conn) {
                s->conn->sessionId.clear();
                s->conn->close(closeReplaced);
            }
            std::lock_guard lock(shared.mutex);
            if (auto f = shared.shardOfSession.find(s->id);
                f != shared.shardOfSession.end() && f->second == this)
                shared.shardOfSession.erase(f);
            return;
        }
        const std::string id = s->id;
        Session& n = sessions[id];
        n = std::move(*s);
        n.seat = nullptr;
        sessionOfAccount[account] = &n;
        attach(n);
        if (Link* link = n.conn ? linkOf(*n.conn) : nullptr) {
            link->session = &n;
        } else if (n.conn) {
            // Its connection closed before it set out.
            n.conn.reset();
            n.droppedAt = GameClock::now();
        }
    }

    // Sends the account's session (with its connection) and missed result to `target`, whose
    // thread then runs `then`. The registry already names `target` as the account's.
    void sendAccountTo(Shard& target, std::int64_t account, std::function<void(Shard&)> then) {
        std::optional<MissedResult> missed;
        if (auto m = missedResults.find(account); m != missedResults.end()) {
            missed = std::move(m->second);
            missedResults.erase(m);
        }
        std::optional<Session> session;
        if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end()) {
            detach(*s->second);
            session = std::move(*s->second);
            sessionOfAccount.erase(s);
            sessions.erase(session->id);
        }
        std::shared_ptr<RoomConnection> conn = session ? session->conn : nullptr;
        if (!conn) {
            asio::post(target.ioc, [&target, session = std::move(session),
                                    missed = std::move(missed), account,
                                    then = std::move(then)]() mutable {
                target.receiveSession(std::move(session), std::move(missed), account);
                then(target);
            });
            return;
        }
        session->conn.reset();
        moveConnection(conn, target,
                       [session = std::move(session), missed = std::move(missed), account,
                        then = std::move(then)](Shard& t, const auto& c) mutable {
                           session->conn = c;
                           t.receiveSession(std::move(session), std::move(missed), account);
                           then(t);
                       });
    }

    void endSession(const std::string& id) {
        auto it = sessions.find(id);
        if (it == sessions.end()) return;
        const std::int64_t account = it->second.account;
        unbind(it->second);
        detach(it->second);
        if (auto a = sessionOfAccount.find(account);
            a != sessionOfAccount.end() && a->second == &it->second)
            sessionOfAccount.erase(a);
        sessions.erase(it);
        {
            std::lock_guard lock(shared.mutex);
            shared.shardOfSession.erase(id);
            // A search nobody can answer any more ends with its session; a battle goes on.
            if (!sessionOfAccount.count(account)) shared.dropSearch(account);
        }
        releaseIfIdle(account);
    }

    void leave(RoomConnection& c) {
        if (c.sessionId.empty()) return error(c, errNotJoined, "not joined");
        endSession(std::string(c.sessionId));
        c.send(messages::leftFrame());
        c.close(closeNormal);
    }

    // A dropped frame is answered, at most once a second per connection, so that a client
    // knows its booster or search was not taken. Taps are dropped silently: a tap flood is
    // what the limit is for, and a lost tap needs no repair.
    void onOverLimit(RoomConnection& c, const ValueMap& frame) {
        if (const std::string* op = frame.stringAt("op"); op && *op == "msg") {
            const ValueMap* message = frame.mapAt("message");
            const std::string* type = message ? message->stringAt("type") : nullptr;
            if (type && *type == "in_match") return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - c.lastOverLimitNotice < 1s) return;
        c.lastOverLimitNotice = now;
        error(c, errOverLimit, "too many frames: this one was dropped");
    }

    void onClosed(RoomConnection& c) {
        auto it = connections.find(c.id());
        if (it == connections.end()) return;
        if (Session* s = it->second.session; s && s->conn.get() == &c) {
            s->conn.reset();
            s->droppedAt = GameClock::now();
        }
        c.sessionId.clear();
        connections.erase(it);
        --shared.liveConnections;
        --load;
    }

    void sweepSessions(TimePoint now) {
        std::vector<std::string> ended;
        for (const auto& [id, s] : sessions)
            if (!s.conn && now - s.droppedAt >= settings.sessionGrace) ended.push_back(id);
        for (const std::string& id : ended)
            endSession(id);
    }

    // ---- room messages ----------------------------------------------------------------------

    void onRoomMessage(RoomConnection& c, Session& session, const ValueMap& message) {
        const std::string* type = message.stringAt("type");
        if (!type) return;
        const ValueMap* data = message.mapAt("data");
        const std::int64_t account = session.account;
        if (*type == "in_match") {
            tap(session, data);
        } else if (*type == "get_match_status") {
            matchStatus(account);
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

    void matchStatus(std::int64_t account) {
        deliverMissedResult(account);
        if (auto it = seats.find(account); it != seats.end()) {
            Battle& b = it->second.slot->battle;
            b.advance(GameClock::now());
            return sendMessage(account, messages::matchStatusInBattle(b, it->second.team));
        }
        std::optional<std::string> searching;
        {
            std::lock_guard lock(shared.mutex);
            searching = shared.matchmaker.waitingBattle(account);
            if (!searching) {
                if (auto it = shared.startingOf.find(account); it != shared.startingOf.end())
                    searching = it->second;
            }
        }
        if (searching) return sendMessage(account, messages::matchStatusSearching(*searching));
        sendMessage(account, messages::matchStatusIdle());
    }

    void refuse(std::int64_t account, int code, std::string_view message) {
        sendMessage(account, messages::matchMakingRefused(code, message));
    }

    void search(RoomConnection& c, std::int64_t account, const ValueMap* data) {
        std::optional<Search> request = readSearch(data);
        if (!request) return refuse(account, rules::refusedOther, "Bad search request");
        if (shared.maintenance)
            return refuse(account, rules::refusedMaintenance, "Under maintenance");
        bool starting = false;
        bool pending = false;
        std::optional<std::string> waiting;
        {
            std::lock_guard lock(shared.mutex);
            starting = shared.startingOf.count(account) > 0;
            if (!starting) waiting = shared.matchmaker.waitingBattle(account);
            if (!starting && !waiting) pending = !shared.searchPending.insert(account).second;
        }
        if (seats.count(account) || starting)
            return refuse(account, rules::refusedOther, "Already in a battle");
        if (waiting) return sendMessage(account, messages::matchMakingWaiting(*waiting));
        if (pending) return;
        // Frames behind the search wait for its answer, so that they see the search.
        c.holdFrames();
        viaStore(
            [this, account]() { return store.fighter(account); },
            [this, account, weak = c.weak_from_this(),
             request = std::move(*request)](std::optional<FighterProfile> profile) {
                if (auto conn = weak.lock()) conn->resumeFrames();
                // Dropped while the profile was read: the search is gone.
                {
                    std::lock_guard lock(shared.mutex);
                    if (!shared.searchPending.erase(account)) return;
                }
                enterSearch(account, request, profile);
            });
    }

    void enterSearch(std::int64_t account, const Search& request,
                     const std::optional<FighterProfile>& profile) {
        if (!profile) return refuse(account, rules::refusedOther, "No profile for this account");
        // Checked now so that a poor player hears it at once; charged when the battle is made.
        if (profile->coin < entryPrice(request.bought.size()))
            return refuse(account, rules::refusedOther, "Not enough gold");
        Fighter f;
        f.playerId = randomId(12);
        f.accountId = account;
        f.username = profile->username;
        f.heroName = profile->heroName;
        f.level = profile->level;
        f.pullStep = profile->pullStep;
        f.boughtBoosters = static_cast<int>(request.bought.size());
        const TimePoint now = GameClock::now();
        std::string newBattle = randomId(16);
        Matchmaker::SearchResult r;
        std::vector<Entrant> humans;
        Shard* target = this;
        {
            std::lock_guard lock(shared.mutex);
            r = shared.matchmaker.search(account, request.hardMode, std::move(newBattle), now);
            if (!r.refusal) {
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
        if (r.refusal)
            return refuse(account, r.refusal, "Too many cancelled searches, wait a minute");
        sendMessage(account, messages::matchMakingWaiting(r.battleId));
        if (!r.pairing) return;
        if (target == this) return beginBattle(*r.pairing, std::move(humans));
        sendAccountTo(*target, account,
                      [p = *r.pairing, humans = std::move(humans)](Shard& t) mutable {
                          t.beginBattle(p, std::move(humans));
                      });
    }

    static int entryPrice(std::size_t bought) {
        return rules::entryFee + rules::boosterPrice * static_cast<int>(bought);
    }

    // A cancel that crosses the found reply comes after the entry was charged: undoing the
    // battle would cost the rival theirs, so the cancel is answered with the found reply again
    // and the player goes into the battle they paid for. Every other cancel is confirmed, also
    // one with nothing left to cancel, so that the client never waits in vain.
    void cancelSearch(std::int64_t account) {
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
            if (shared.matchmaker.cancel(account, GameClock::now()))
                shared.entrants.erase(account);
        }
        sendMessage(account, messages::leftTheMatch());
    }

    // Charges the entry of every human of a pairing, then makes the battle here.
    void beginBattle(const Pairing& p, std::vector<Entrant> humans) {
        if (humans.empty()) return;
        std::vector<std::pair<std::int64_t, Search>> charges;
        for (const Entrant& h : humans)
            charges.emplace_back(h.fighter.accountId, h.search);
        viaStore(
            [this, charges, id = p.battleId]() {
                std::vector<EntryCharge> out;
                for (const auto& [account, search] : charges)
                    out.push_back(store.chargeEntry(account, id, search.bought, search.free,
                                                    search.hardMode));
                return out;
            },
            [this, p, humans = std::move(humans)](std::vector<EntryCharge> charged) mutable {
                createBattle(p, std::move(humans), charged);
            });
    }

    void createBattle(const Pairing& p, std::vector<Entrant> humans,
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

    Seat* seatFor(const Session& session, const ValueMap* data) {
        if (!data || !session.seat) return nullptr;
        const std::string* id = data->stringAt("battleId");
        if (!id || *id != session.seat->slot->battle.id()) return nullptr;
        return session.seat;
    }

    void ready(const Session& session, const ValueMap* data) {
        const std::int64_t account = session.account;
        Seat* seat = seatFor(session, data);
        if (!seat) return;
        Slot& slot = *seat->slot;
        const int team = seat->team;
        const TimePoint now = GameClock::now();
        slot.battle.advance(now);
        // The rope position attaches the client's match handler before "game_ready" comes.
        sendTo(account, messages::inMatchFrame(slot.battle.ropeFor(team), scratch));
        const bool wasRunning = slot.battle.phase() == Battle::Phase::Running;
        slot.battle.ready(team, now);
        if (wasRunning) sendMessage(account, messages::gameReady());
        pump(slot, now);
    }

    void tap(const Session& session, const ValueMap* data) {
        Seat* seat = seatFor(session, data);
        if (!seat) return;
        const std::string* playerId = data->stringAt("playerId");
        if (!playerId || *playerId != seat->slot->battle.side(seat->team).playerId) return;
        const TimePoint now = GameClock::now();
        seat->slot->battle.tap(seat->team, now);
        pump(*seat->slot, now);
    }

    void booster(const Session& session, const ValueMap* data) {
        Seat* seat = seatFor(session, data);
        if (!seat) return;
        std::optional<std::int32_t> id = data->intAt("boosterId");
        if (!id) return;
        const TimePoint now = GameClock::now();
        seat->slot->battle.useBooster(seat->team, *id, now);
        pump(*seat->slot, now);
    }

    // ---- battle events ----------------------------------------------------------------------

    void toTeam(const Slot& slot, int team, std::string_view frame) {
        if (const Session* s = slot.sessionOf[team - 1]; s && s->conn) s->conn->send(frame);
    }

    void pump(Slot& slot, TimePoint now) {
        if (slot.recording) return;
        slot.battle.advance(now);
        slot.battle.takeEvents(events);
        for (const BattleEvent& e : events) {
            switch (e.kind) {
                case BattleEvent::Kind::Started:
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
                    return;
            }
        }
    }

    void sendRope(Slot& slot, TimePoint now) {
        slot.ropeSent = now;
        for (int team : {1, 2})
            toTeam(slot, team, messages::inMatchFrame(slot.battle.ropeFor(team), scratch));
    }

    void finishBattle(Slot& slot) {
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
            r.secondsPlayed =
                std::chrono::duration<double>(GameClock::now() - b.createdAt()).count();
            records.push_back(r);
            teams.push_back(team);
        }
        const std::string id = b.id();
        viaStore([this, id, records]() { return store.recordBattle(id, records); },
                 [this, id, records, teams](std::optional<std::vector<RecordedResult>> results) {
                     deliverResults(id, records, teams, results);
                 });
    }

    void deliverResults(const std::string& id, const std::vector<BattleRecord>& records,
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
            const int rivalLevel =
                rivalSide.accountId == 0 ? rivalSide.level : byTeam[rival - 1].level;
            // Gold is shown net of what the battle cost, so that it adds up to the new total
            // from the balance the player saw before the search.
            const int paid = entryPrice(slot.battle.side(team).boughtBoosters);
            const int xp = stored ? records[i].earnedXp : 0;
            const int coin = (stored ? records[i].earnedCoin : 0) - paid;
            deliverResult(records[i].accountId,
                          messages::msgFrame(messages::matchFinished(
                              slot.battle, team, byTeam[team - 1], rivalLevel, xp, coin)));
        }
        battles.erase(it);
        ++shared.statFinished;
        for (const BattleRecord& r : records)
            releaseIfIdle(r.accountId);
    }

    // Sends a battle's result to its player, or keeps it for their next join. The player may
    // have gone to another thread's battle meanwhile: the result follows them there.
    void deliverResult(std::int64_t account, std::string frame) {
        if (auto s = sessionOfAccount.find(account); s != sessionOfAccount.end()) {
            if (RoomConnection* c = s->second->conn.get()) {
                c->send(frame);
                if (!seats.count(account)) c->send(messages::stateFrame(""));
            } else {
                missedResults[account] = {std::move(frame), GameClock::now()};
            }
            return;
        }
        Shard* home;
        {
            std::lock_guard lock(shared.mutex);
            home = shared.homeFor(account, this);
        }
        if (home == this) {
            missedResults[account] = {std::move(frame), GameClock::now()};
            return;
        }
        asio::post(home->ioc, [home, account, frame = std::move(frame)]() mutable {
            home->deliverResult(account, std::move(frame));
        });
    }

    // A result whose player had no connection when the battle ended is sent once, right before
    // the answer to their next "get_match_status" (a join asks at once), so that a player who
    // comes back still sees it. Kept for a while only.
    void deliverMissedResult(std::int64_t account) {
        auto it = missedResults.find(account);
        if (it == missedResults.end()) return;
        if (GameClock::now() - it->second.at < missedResultKept) sendTo(account, it->second.frame);
        missedResults.erase(it);
    }

    void sweepMissedResults(TimePoint now) {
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

    // ---- the tick ---------------------------------------------------------------------------

    void scheduleTick() {
        ticker.expires_after(tickInterval);
        ticker.async_wait([this](beast::error_code ec) {
            if (ec || shared.stopped) return;
            tick();
            scheduleTick();
        });
    }

    // The matchmaker's own time-outs (a bot rival, an expired search), run by one thread for
    // all: each answer goes to the thread of the account it is for.
    void advanceMatchmaker(TimePoint now) {
        struct BotBattle {
            Shard* at;
            Pairing pairing;
            std::vector<Entrant> humans;
        };
        std::vector<BotBattle> bots;
        std::vector<std::pair<Shard*, std::int64_t>> expired;
        {
            std::lock_guard lock(shared.mutex);
            Matchmaker::Tick t = shared.matchmaker.advance(now);
            for (const Pairing& p : t.pairings) {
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

    void tick() {
        const TimePoint now = GameClock::now();
        if (runsMatchmaker) advanceMatchmaker(now);
        for (auto& [id, slot] : battles) {
            if (slot->recording) continue;
            if (slot->bot) slot->bot->act(slot->battle, now);
            pump(*slot, now);
            // Also while the clock stands still: a client hears from its battle every second.
            if (!slot->recording && slot->battle.phase() == Battle::Phase::Running &&
                now - slot->ropeSent >= 1s)
                sendRope(*slot, now);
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

    void shutdown() {
        ticker.cancel();
        std::vector<std::shared_ptr<RoomConnection>> all;
        for (auto& [id, link] : connections)
            all.push_back(link.conn);
        for (auto& conn : all)
            conn->close(closeGoingAway);
    }
};

void Shard::migrateConnection(
    const std::shared_ptr<RoomConnection>& conn, Shard& target,
    std::function<void(const std::shared_ptr<RoomConnection>&)> arrived) {
    conn->migrate(target.ioc, target.callbacks, std::move(arrived));
}

// The CPUs this process may run on, so that a server pinned with taskset gets one game thread
// per CPU it was given.
std::size_t usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<std::size_t>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct GameServer::Impl {
    Shared shared;
    std::vector<std::unique_ptr<Shard>> shards;
    // The own listener, on the first thread.
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptTimer;
    AcceptFailures acceptFailures{"game server"};
    std::atomic<bool> joined{false};

    Impl(GameStore& s, const Settings& st) : shared(s, st) {
        std::size_t n = st.threads > 0 ? static_cast<std::size_t>(st.threads) : usableCpus();
        for (std::size_t i = 0; i < n; ++i)
            shards.push_back(std::make_unique<Shard>(shared, i));
        acceptTimer.emplace(shards[0]->ioc);
    }

    Shard& first() { return *shards[0]; }

    // The thread with the fewest connections.
    Shard& quietest() {
        Shard* best = shards[0].get();
        for (auto& s : shards)
            if (s->load < best->load) best = s.get();
        return *best;
    }

    // Hands a socket whose upgrade request was read to a game thread; any thread.
    void handOver(tcp::socket socket, http::request<http::string_body> request) {
        beast::error_code ec;
        const tcp::endpoint local = socket.local_endpoint(ec);
        if (ec) return;
        const auto handle = socket.release(ec);
        if (ec) return;
        ++shared.liveConnections;
        Shard& shard = quietest();
        ++shard.load;
        asio::post(shard.ioc, [&shard, protocol = local.protocol(), handle,
                               request = std::move(request)]() mutable {
            tcp::socket own(shard.ioc, protocol, handle);
            shard.createConnection(std::move(own), std::move(request));
        });
    }

    void acceptLoop() {
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || shared.stopped) return;  // closed
            if (ec) {
                // Out of descriptors: wait for some to come free instead of spinning.
                const auto wait = acceptFailures.record(ec);
                acceptTimer->expires_after(wait);
                acceptTimer->async_wait([this](beast::error_code e) {
                    if (!e && !shared.stopped) acceptLoop();
                });
                return;
            }
            readUpgrade(std::move(socket));
            acceptLoop();
        });
    }

    // The own listener's HTTP side: only an upgrade on "/ws" is served.
    void readUpgrade(tcp::socket socket) {
        struct Pending {
            beast::tcp_stream stream;
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            explicit Pending(tcp::socket s) : stream(std::move(s)) {}
        };
        auto p = std::make_shared<Pending>(std::move(socket));
        p->stream.expires_after(10s);
        http::async_read(
            p->stream, p->buffer, p->request, [this, p](beast::error_code ec, std::size_t) {
                if (ec) return;
                if (p->request.target() == "/ws" && beast::websocket::is_upgrade(p->request)) {
                    p->stream.expires_never();
                    handOver(p->stream.release_socket(), std::move(p->request));
                    return;
                }
                auto res = std::make_shared<http::response<http::string_body>>(
                    http::status::not_found, p->request.version());
                res->set(http::field::content_type, "text/plain");
                res->body() = "not found\n";
                res->prepare_payload();
                res->keep_alive(false);
                http::async_write(p->stream, *res, [p, res](beast::error_code, std::size_t) {
                    beast::error_code ignored;
                    p->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                });
            });
    }

    void stop() {
        if (joined.exchange(true)) return;
        shared.stopped = true;
        asio::post(first().ioc, [this] {
            if (acceptor) {
                beast::error_code ignored;
                acceptor->close(ignored);
            }
            acceptTimer->cancel();
        });
        for (auto& s : shards)
            asio::post(s->ioc, [shard = s.get()] { shard->shutdown(); });
        // Give the closing handshakes a moment before the game threads end.
        std::this_thread::sleep_for(200ms);
        for (auto& s : shards)
            s->ioc.stop();
        for (auto& s : shards)
            s->thread.join();
        for (auto& s : shards)
            s->storePool.join();
        // A connection on its way between two threads sits in the queue of the one it goes to
        // with parts of the one it left: what the threads left undone runs here, on this
        // thread alone, so that nothing of one thread outlives it in another's queue.
        for (int round = 0; round < 100; ++round) {
            std::size_t ran = 0;
            for (auto& s : shards) {
                s->ioc.restart();
                ran += s->ioc.poll();
            }
            if (ran == 0) break;
        }
    }
};

GameServer::GameServer(GameStore& store) : GameServer(store, Settings{}) {}

GameServer::GameServer(GameStore& store, Settings settings)
    : impl_(std::make_unique<Impl>(store, settings)) {}

GameServer::~GameServer() {
    stop();
}

void GameServer::adopt(tcp::socket socket, http::request<http::string_body> request) {
    if (!impl_ || impl_->shared.stopped) return;
    impl_->handOver(std::move(socket), std::move(request));
}

unsigned short GameServer::listen(const std::string& address, unsigned short port) {
    std::promise<unsigned short> bound;
    auto result = bound.get_future();
    asio::post(impl_->first().ioc, [impl = impl_.get(), &bound, address, port] {
        try {
            tcp::endpoint endpoint(asio::ip::make_address(address), port);
            impl->acceptor.emplace(impl->first().ioc, endpoint);
            impl->acceptLoop();
            bound.set_value(impl->acceptor->local_endpoint().port());
        } catch (...) {
            bound.set_exception(std::current_exception());
        }
    });
    return result.get();
}

std::size_t GameServer::openConnections() const {
    return impl_->shared.liveConnections;
}

std::size_t GameServer::threads() const {
    return impl_->shards.size();
}

void GameServer::setMaintenance(bool on) {
    impl_->shared.maintenance = on;
}

GameServer::Stats GameServer::stats() const {
    Stats s;
    for (const auto& shard : impl_->shards) {
        s.connections += shard->statConnections;
        s.sessions += shard->statSessions;
        s.battles += shard->statBattles;
    }
    s.searching = impl_->shared.statSearching;
    s.battlesFinished = impl_->shared.statFinished;
    return s;
}

void GameServer::stop() {
    if (impl_) impl_->stop();
}

}  // namespace server::online
