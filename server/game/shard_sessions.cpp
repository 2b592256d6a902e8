// Frames and sessions: joins and rejoins, a session moving between threads, leaving, closing.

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

void Shard::onFrame(RoomConnection& c, const ValueMap& frame) {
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

void Shard::join(RoomConnection& c, const ValueMap& frame, bool rejoin) {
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
    viaStoreOrAway([this, t = *token]() { return store.accountForToken(t); },
                   [this, weak, rejoin, sessionId](std::optional<std::int64_t> account) {
                       auto conn = weak.lock();
                       if (!conn || !conn->open()) return;
                       conn->joining = false;
                       if (!account) {
                           conn->resumeFrames();
                           return error(*conn, errBadToken, "invalid token");
                       }
                       const std::int64_t id = *account;
                       if (rejoin) {
                           // A session held on this node needs no word with the others.
                           bool known = !shared.cluster;
                           if (!known) {
                               std::lock_guard lock(shared.mutex);
                               known = shared.shardOfSession.count(sessionId) > 0;
                           }
                           if (known) return finishRejoin(conn, id, sessionId, 0);
                           return claimHome(conn, id, [this, conn, id, sessionId] {
                               finishRejoin(conn, id, sessionId, 0);
                           });
                       }
                       if (!shared.cluster) return finishJoin(conn, id);
                       claimHome(conn, id, [this, conn, id] { finishJoin(conn, id); });
                   },
                   // A server error, which a client tries again; a bad token it would give up on.
                   [this, weak](const std::string& why) {
                       spdlog::warn("join refused: {}", why);
                       auto conn = weak.lock();
                       if (!conn || !conn->open()) return;
                       conn->joining = false;
                       conn->resumeFrames();
                       error(*conn, errServer, kStoreAway);
                   });
}

void Shard::bind(const std::shared_ptr<RoomConnection>& conn, Session& s, bool rejoined) {
    s.conn = conn;
    if (Link* link = linkOf(*conn)) link->session = &s;
    conn->sessionId = s.id;
    conn->cancelJoinDeadline();
    conn->send(messages::joinedFrame(s.id, rejoined));
    conn->send(messages::stateFrame(battleOf(s.account)));
    conn->resumeFrames();
}

// Parts a session from its connection, which stays open.
void Shard::unbind(Session& s) {
    if (!s.conn) return;
    if (Link* link = linkOf(*s.conn)) link->session = nullptr;
    s.conn->sessionId.clear();
    s.conn.reset();
}

void Shard::finishJoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account) {
    if (!conn->open()) return;
    Shard* home;
    {
        std::lock_guard lock(shared.mutex);
        home = shared.homeFor(account, this);
    }
    // The account's battle and old session live there: the new session goes to them.
    if (home != this) {
        return moveConnection(conn, *home,
                              [account](Shard& s, const auto& c) { s.finishJoin(c, account); });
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
    if (shared.cluster) tryArrival(account);
}

void Shard::finishRejoin(const std::shared_ptr<RoomConnection>& conn, std::int64_t account,
                         const std::string& sessionId, int attempt) {
    if (!conn->open()) return;
    auto it = sessions.find(sessionId);
    if (it == sessions.end()) {
        Shard* at = nullptr;
        {
            std::lock_guard lock(shared.mutex);
            if (auto f = shared.shardOfSession.find(sessionId); f != shared.shardOfSession.end())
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
void Shard::receiveSession(std::optional<Session> s, std::optional<MissedResult> missed,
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
void Shard::sendAccountTo(Shard& target, std::int64_t account, std::function<void(Shard&)> then) {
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
        asio::post(target.ioc, [&target, session = std::move(session), missed = std::move(missed),
                                account, then = std::move(then)]() mutable {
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

void Shard::endSession(const std::string& id) {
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

void Shard::leave(RoomConnection& c) {
    if (c.sessionId.empty()) return error(c, errNotJoined, "not joined");
    endSession(std::string(c.sessionId));
    c.send(messages::leftFrame());
    c.close(closeNormal);
}

// A dropped frame is answered, at most once a second per connection, so that a client
// knows its booster or search was not taken. Taps are dropped silently: a tap flood is
// what the limit is for, and a lost tap needs no repair.
void Shard::onOverLimit(RoomConnection& c, const ValueMap& frame) {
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

void Shard::onClosed(RoomConnection& c) {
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

void Shard::redirect(RoomConnection& c, const std::string& url) {
    ++shared.statRedirects;
    c.send(messages::redirectFrame(url));
    c.close(closeMoved);
    // A join holds the frames behind it; the client's answer to the close is one of them.
    c.resumeFrames();
}

void Shard::sweepSessions(TimePoint now) {
    std::vector<std::string> ended;
    for (const auto& [id, s] : sessions)
        if (!s.conn && now - s.droppedAt >= settings.sessionGrace) ended.push_back(id);
    for (const std::string& id : ended)
        endSession(id);
}

}  // namespace server::online::game_threads
