#include "server/game/game_server.h"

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
#include <future>
#include <optional>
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

}  // namespace

struct GameServer::Impl {
    struct Session {
        std::string id;
        std::int64_t account = 0;
        std::shared_ptr<RoomConnection> conn;  // empty while the connection is lost
        TimePoint droppedAt{};
    };

    struct Slot {
        Battle battle;
        std::optional<ServerBot> bot;
        std::array<FighterProfile, 2> profiles{};
        bool hardMode = false;
        bool recording = false;
        TimePoint ropeSent{};
    };

    struct Seat {
        Slot* slot = nullptr;
        int team = 0;
    };

    struct Entrant {
        Fighter fighter;
        FighterProfile profile;
        Search search;
    };

    GameStore& store;
    Settings settings;
    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    asio::thread_pool storePool{1};
    asio::steady_timer ticker{ioc};
    std::optional<tcp::acceptor> acceptor;
    asio::steady_timer acceptTimer{ioc};
    AcceptFailures acceptFailures{"game server"};
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::atomic<bool> maintenance{false};

    RoomConnection::Callbacks callbacks;
    std::mt19937 rng;
    std::mt19937_64 idRng;
    std::uint64_t nextConnection = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<RoomConnection>> connections;
    std::unordered_map<std::string, Session> sessions;
    // Into `sessions`, whose nodes stay put: the hot path finds a player's socket in one step.
    std::unordered_map<std::int64_t, Session*> sessionOfAccount;
    std::unordered_map<std::string, std::unique_ptr<Slot>> battles;
    std::unordered_map<std::int64_t, Seat> seats;
    std::unordered_map<std::int64_t, Entrant> entrants;
    std::unordered_set<std::int64_t> searchPending;
    // Paired players whose entry is being charged, with the battle they will be in.
    std::unordered_map<std::int64_t, std::string> startingOf;
    struct MissedResult {
        std::string frame;
        TimePoint at;
    };
    std::unordered_map<std::int64_t, MissedResult> missedResults;
    Matchmaker matchmaker;
    TimePoint lastSweep{};

    std::atomic<std::size_t> statConnections{0}, statSessions{0}, statSearching{0}, statBattles{0};
    std::atomic<std::uint64_t> statFinished{0};
    // Counted from the moment a socket is handed over until it closes, so that the listener's
    // connection cap sees it without delay.
    std::atomic<std::size_t> liveConnections{0};

    Impl(GameStore& s, Settings st)
        : store(s), settings(st), matchmaker({st.botRivalAfter, st.searchExpiry}) {
        maintenance = st.maintenance;
        std::random_device device;
        rng.seed(st.seed ? st.seed : device());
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

    // Runs a storage call on the worker thread and hands its answer back to the game thread.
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
        if (stopped) {
            --liveConnections;
            return;
        }
        auto conn =
            std::make_shared<RoomConnection>(std::move(socket), callbacks, nextConnection++);
        connections.emplace(conn->id(), conn);
        conn->start(std::move(request), settings.joinDeadline);
    }

    void acceptLoop() {
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || stopped) return;  // closed
            if (ec) {
                // Out of descriptors: wait for some to come free instead of spinning.
                const auto wait = acceptFailures.record(ec);
                acceptTimer.expires_after(wait);
                acceptTimer.async_wait([this](beast::error_code e) {
                    if (!e && !stopped) acceptLoop();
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
                    ++liveConnections;
                    createConnection(p->stream.release_socket(), std::move(p->request));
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

    void send(RoomConnection& c, std::string frame) { c.send(std::move(frame)); }

    void error(RoomConnection& c, int code, std::string_view message) {
        c.send(messages::errorFrame(code, message));
    }

    RoomConnection* connectionOf(std::int64_t account) {
        auto s = sessionOfAccount.find(account);
        if (s == sessionOfAccount.end()) return nullptr;
        return s->second->conn.get();
    }

    void sendTo(std::int64_t account, std::string frame) {
        if (RoomConnection* c = connectionOf(account)) c->send(std::move(frame));
    }

    void sendMessage(std::int64_t account, const Value& message) {
        if (RoomConnection* c = connectionOf(account)) c->send(messages::msgFrame(message));
    }

    std::string battleOf(std::int64_t account) const {
        auto it = seats.find(account);
        return it == seats.end() ? std::string() : it->second.slot->battle.id();
    }

    // ---- frames and sessions ----------------------------------------------------------------

    void onFrame(RoomConnection& c, const ValueMap& frame) {
        const std::string& op = *frame.stringAt("op");
        if (op == "join" || op == "rejoin") {
            join(c, frame, op == "rejoin");
        } else if (op == "leave") {
            leave(c);
        } else if (op == "msg") {
            if (c.sessionId.empty()) return error(c, errNotJoined, "not joined");
            const ValueMap* message = frame.mapAt("message");
            if (!message) return error(c, errWrongType, "\"message\" must be a map");
            auto it = sessions.find(c.sessionId);
            if (it != sessions.end()) onRoomMessage(c, it->second.account, *message);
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
        c.holdFrames();
        std::weak_ptr<RoomConnection> weak = c.shared_from_this();
        viaStore([this, t = *token]() { return store.accountForToken(t); },
                 [this, weak, rejoin, sessionId](std::optional<std::int64_t> account) {
                     auto conn = weak.lock();
                     if (!conn || !conn->open()) return;
                     conn->joining = false;
                     // The frames sent behind the join are read once it is answered.
                     conn->resumeFrames();
                     if (!account) return error(*conn, errBadToken, "invalid token");
                     if (rejoin) {
                         finishRejoin(conn, *account, sessionId);
                     } else {
                         finishJoin(conn, *account);
                     }
                 });
    }

    void bind(const std::shared_ptr<RoomConnection>& conn, Session& s, bool rejoined) {
        s.conn = conn;
        conn->sessionId = s.id;
        conn->cancelJoinDeadline();
        conn->send(messages::joinedFrame(s.id, rejoined));
        conn->send(messages::stateFrame(battleOf(s.account)));
    }

    void finishJoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account) {
        // One session per account: a new join replaces the old one, whose game state stays.
        if (auto old = sessionOfAccount.find(account); old != sessionOfAccount.end()) {
            auto it = sessions.find(old->second->id);
            if (it != sessions.end()) {
                if (it->second.conn) {
                    it->second.conn->sessionId.clear();
                    it->second.conn->close(closeReplaced);
                }
                sessions.erase(it);
            }
        }
        std::string id = randomId(20);
        Session& s = sessions[id];
        s.id = id;
        s.account = account;
        sessionOfAccount[account] = &s;
        bind(conn, s, false);
    }

    void finishRejoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                      const std::string& sessionId) {
        auto it = sessions.find(sessionId);
        if (it == sessions.end()) return error(*conn, errNoSession, "no such session");
        Session& s = it->second;
        if (s.account != account) return error(*conn, errBadToken, "token of another account");
        if (s.conn && s.conn != conn) {
            // The old connection is dead but not yet noticed; the session moves on.
            s.conn->sessionId.clear();
            s.conn->drop();
        }
        bind(conn, s, true);
    }

    void endSession(const std::string& id) {
        auto it = sessions.find(id);
        if (it == sessions.end()) return;
        const std::int64_t account = it->second.account;
        if (auto a = sessionOfAccount.find(account);
            a != sessionOfAccount.end() && a->second == &it->second)
            sessionOfAccount.erase(a);
        sessions.erase(it);
        // A search nobody can answer any more ends with its session; a battle goes on.
        if (!sessionOfAccount.count(account)) dropSearch(account);
    }

    void leave(RoomConnection& c) {
        if (c.sessionId.empty()) return error(c, errNotJoined, "not joined");
        std::string id = std::move(c.sessionId);
        c.sessionId.clear();
        if (auto it = sessions.find(id); it != sessions.end()) it->second.conn.reset();
        endSession(id);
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
        if (!c.sessionId.empty()) {
            auto it = sessions.find(c.sessionId);
            if (it != sessions.end() && it->second.conn.get() == &c) {
                it->second.conn.reset();
                it->second.droppedAt = GameClock::now();
            }
            c.sessionId.clear();
        }
        if (connections.erase(c.id())) --liveConnections;
    }

    void sweepSessions(TimePoint now) {
        std::vector<std::string> ended;
        for (const auto& [id, s] : sessions)
            if (!s.conn && now - s.droppedAt >= settings.sessionGrace) ended.push_back(id);
        for (const std::string& id : ended)
            endSession(id);
    }

    // ---- room messages ----------------------------------------------------------------------

    void onRoomMessage(RoomConnection& c, std::int64_t account, const ValueMap& message) {
        const std::string* type = message.stringAt("type");
        if (!type) return;
        const ValueMap* data = message.mapAt("data");
        if (*type == "get_match_status") {
            matchStatus(account);
        } else if (*type == "match_making") {
            search(c, account, data);
        } else if (*type == "left_the_match") {
            cancelSearch(account);
        } else if (*type == "game_ready") {
            ready(account, data);
        } else if (*type == "in_match") {
            tap(account, data);
        } else if (*type == "active_booster") {
            booster(account, data);
        } else if (*type == "match_finished") {
            // The client's clock ran out; the server's own clock decides.
            if (Seat* seat = seatFor(account, data)) pump(*seat->slot, GameClock::now());
        }
    }

    void matchStatus(std::int64_t account) {
        deliverMissedResult(account);
        if (auto it = seats.find(account); it != seats.end()) {
            Battle& b = it->second.slot->battle;
            b.advance(GameClock::now());
            return sendMessage(account, messages::matchStatusInBattle(b, it->second.team));
        }
        if (auto waiting = matchmaker.waitingBattle(account))
            return sendMessage(account, messages::matchStatusSearching(*waiting));
        if (auto it = startingOf.find(account); it != startingOf.end())
            return sendMessage(account, messages::matchStatusSearching(it->second));
        sendMessage(account, messages::matchStatusIdle());
    }

    void refuse(std::int64_t account, int code, std::string_view message) {
        sendMessage(account, messages::matchMakingRefused(code, message));
    }

    void search(RoomConnection& c, std::int64_t account, const ValueMap* data) {
        std::optional<Search> request = readSearch(data);
        if (!request) return refuse(account, rules::refusedOther, "Bad search request");
        if (maintenance) return refuse(account, rules::refusedMaintenance, "Under maintenance");
        if (seats.count(account) || startingOf.count(account))
            return refuse(account, rules::refusedOther, "Already in a battle");
        if (auto waiting = matchmaker.waitingBattle(account))
            return sendMessage(account, messages::matchMakingWaiting(*waiting));
        if (!searchPending.insert(account).second) return;
        // Frames behind the search wait for its answer, so that they see the search.
        c.holdFrames();
        viaStore(
            [this, account]() { return store.fighter(account); },
            [this, account, weak = c.weak_from_this(),
             request = std::move(*request)](std::optional<FighterProfile> profile) {
                if (auto conn = weak.lock()) conn->resumeFrames();
                // Dropped while the profile was read: the search is gone.
                if (!searchPending.erase(account)) return;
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
        Matchmaker::SearchResult r =
            matchmaker.search(account, request.hardMode, randomId(16), now);
        if (r.refusal)
            return refuse(account, r.refusal, "Too many cancelled searches, wait a minute");
        entrants[account] = Entrant{std::move(f), *profile, request};
        sendMessage(account, messages::matchMakingWaiting(r.battleId));
        if (r.pairing) beginBattle(*r.pairing);
    }

    static int entryPrice(std::size_t bought) {
        return rules::entryFee + rules::boosterPrice * static_cast<int>(bought);
    }

    void dropSearch(std::int64_t account) {
        matchmaker.drop(account);
        entrants.erase(account);
        searchPending.erase(account);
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
        // Being charged: the found reply, or the refusal of a failed charge, follows.
        if (startingOf.count(account)) return;
        searchPending.erase(account);
        if (matchmaker.cancel(account, GameClock::now())) entrants.erase(account);
        sendMessage(account, messages::leftTheMatch());
    }

    // Charges the entry of every human of a pairing, then makes the battle.
    void beginBattle(const Pairing& p) {
        std::vector<Entrant> humans;
        for (std::int64_t account : {p.first, p.second}) {
            if (account == 0) continue;
            auto it = entrants.find(account);
            if (it == entrants.end()) continue;
            humans.push_back(std::move(it->second));
            entrants.erase(it);
            startingOf[account] = p.battleId;
        }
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
        std::vector<Entrant> sides;
        for (std::size_t i = 0; i < humans.size(); ++i) {
            const std::int64_t account = humans[i].fighter.accountId;
            startingOf.erase(account);
            const EntryCharge* c = i < charged.size() ? &charged[i] : nullptr;
            if (!c || c->status != 200) {
                const int code =
                    c && c->status == 503 ? rules::refusedMaintenance : rules::refusedOther;
                refuse(account, code, c && !c->message.empty() ? c->message : "Server error");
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
            sendMessage(account, messages::matchMakingFound(raw->battle, team));
            sendTo(account, messages::stateFrame(p.battleId));
        }
    }

    Seat* seatFor(std::int64_t account, const ValueMap* data) {
        if (!data) return nullptr;
        auto it = seats.find(account);
        if (it == seats.end()) return nullptr;
        const std::string* id = data->stringAt("battleId");
        if (!id || *id != it->second.slot->battle.id()) return nullptr;
        return &it->second;
    }

    void ready(std::int64_t account, const ValueMap* data) {
        Seat* seat = seatFor(account, data);
        if (!seat) return;
        Slot& slot = *seat->slot;
        const int team = seat->team;
        const TimePoint now = GameClock::now();
        slot.battle.advance(now);
        // The rope position attaches the client's match handler before "game_ready" comes.
        sendTo(account, messages::inMatchFrame(slot.battle.ropeFor(team)));
        const bool wasRunning = slot.battle.phase() == Battle::Phase::Running;
        slot.battle.ready(team, now);
        if (wasRunning) sendMessage(account, messages::gameReady());
        pump(slot, now);
    }

    void tap(std::int64_t account, const ValueMap* data) {
        Seat* seat = seatFor(account, data);
        if (!seat) return;
        const std::string* playerId = data->stringAt("playerId");
        if (!playerId || *playerId != seat->slot->battle.side(seat->team).playerId) return;
        const TimePoint now = GameClock::now();
        seat->slot->battle.tap(seat->team, now);
        pump(*seat->slot, now);
    }

    void booster(std::int64_t account, const ValueMap* data) {
        Seat* seat = seatFor(account, data);
        if (!seat) return;
        std::optional<std::int32_t> id = data->intAt("boosterId");
        if (!id) return;
        const TimePoint now = GameClock::now();
        seat->slot->battle.useBooster(seat->team, *id, now);
        pump(*seat->slot, now);
    }

    // ---- battle events ----------------------------------------------------------------------

    void toTeam(const Slot& slot, int team, std::string frame) {
        const std::int64_t account = slot.battle.side(team).accountId;
        if (account != 0) sendTo(account, std::move(frame));
    }

    void pump(Slot& slot, TimePoint now) {
        if (slot.recording) return;
        slot.battle.advance(now);
        for (const BattleEvent& e : slot.battle.takeEvents()) {
            switch (e.kind) {
                case BattleEvent::Kind::Started:
                    slot.ropeSent = now;
                    for (int team : {1, 2})
                        toTeam(slot, team, messages::msgFrame(messages::gameReady()));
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
            toTeam(slot, team, messages::inMatchFrame(slot.battle.ropeFor(team)));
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
            const Value result =
                messages::matchFinished(slot.battle, team, byTeam[team - 1], rivalLevel, xp, coin);
            if (connectionOf(records[i].accountId)) {
                sendMessage(records[i].accountId, result);
            } else {
                missedResults[records[i].accountId] = {messages::msgFrame(result),
                                                       GameClock::now()};
            }
            sendTo(records[i].accountId, messages::stateFrame(""));
        }
        battles.erase(it);
        ++statFinished;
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
        for (auto it = missedResults.begin(); it != missedResults.end();)
            it = now - it->second.at >= missedResultKept ? missedResults.erase(it) : std::next(it);
    }

    // ---- the tick ---------------------------------------------------------------------------

    void scheduleTick() {
        ticker.expires_after(tickInterval);
        ticker.async_wait([this](beast::error_code ec) {
            if (ec || stopped) return;
            tick();
            scheduleTick();
        });
    }

    void tick() {
        const TimePoint now = GameClock::now();
        Matchmaker::Tick t = matchmaker.advance(now);
        for (const Pairing& p : t.pairings)
            beginBattle(p);
        for (std::int64_t account : t.expired) {
            entrants.erase(account);
            refuse(account, rules::refusedExpired, "No rival was found");
        }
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
            for (auto& [id, conn] : connections)
                conn->keepAlive(now, settings.pingAfter, settings.deadAfter);
        }
        statConnections = connections.size();
        statSessions = sessions.size();
        statSearching = matchmaker.waitingCount();
        statBattles = battles.size();
    }

    void shutdown() {
        stopped = true;
        ticker.cancel();
        if (acceptor) {
            beast::error_code ignored;
            acceptor->close(ignored);
        }
        acceptTimer.cancel();
        auto all = connections;
        for (auto& [id, conn] : all)
            conn->close(closeGoingAway);
    }
};

GameServer::GameServer(GameStore& store) : GameServer(store, Settings{}) {}

GameServer::GameServer(GameStore& store, Settings settings)
    : impl_(std::make_unique<Impl>(store, settings)) {}

GameServer::~GameServer() {
    stop();
}

void GameServer::adopt(tcp::socket socket, http::request<http::string_body> request) {
    if (!impl_ || impl_->stopped) return;
    beast::error_code ec;
    const tcp::endpoint local = socket.local_endpoint(ec);
    if (ec) return;
    const auto handle = socket.release(ec);
    if (ec) return;
    ++impl_->liveConnections;
    asio::post(impl_->ioc, [impl = impl_.get(), protocol = local.protocol(), handle,
                            request = std::move(request)]() mutable {
        tcp::socket own(impl->ioc, protocol, handle);
        impl->createConnection(std::move(own), std::move(request));
    });
}

unsigned short GameServer::listen(const std::string& address, unsigned short port) {
    std::promise<unsigned short> bound;
    auto result = bound.get_future();
    asio::post(impl_->ioc, [impl = impl_.get(), &bound, address, port] {
        try {
            tcp::endpoint endpoint(asio::ip::make_address(address), port);
            impl->acceptor.emplace(impl->ioc, endpoint);
            impl->acceptLoop();
            bound.set_value(impl->acceptor->local_endpoint().port());
        } catch (...) {
            bound.set_exception(std::current_exception());
        }
    });
    return result.get();
}

std::size_t GameServer::openConnections() const {
    return impl_->liveConnections;
}

void GameServer::setMaintenance(bool on) {
    impl_->maintenance = on;
}

GameServer::Stats GameServer::stats() const {
    Stats s;
    s.connections = impl_->statConnections;
    s.sessions = impl_->statSessions;
    s.searching = impl_->statSearching;
    s.battles = impl_->statBattles;
    s.battlesFinished = impl_->statFinished;
    return s;
}

void GameServer::stop() {
    if (!impl_ || !impl_->thread.joinable()) return;
    asio::post(impl_->ioc, [impl = impl_.get()] { impl->shutdown(); });
    // Give the closing handshakes a moment before the game thread ends.
    asio::steady_timer grace(impl_->ioc);
    std::promise<void> done;
    asio::post(impl_->ioc, [&] {
        grace.expires_after(200ms);
        grace.async_wait([&](beast::error_code) {
            impl_->ioc.stop();
            done.set_value();
        });
    });
    done.get_future().wait();
    impl_->thread.join();
    impl_->storePool.join();
}

}  // namespace server::online
