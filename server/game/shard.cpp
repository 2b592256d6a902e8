// The game thread's plumbing: its connections, the sessions' sockets and seats, and its
// share of the registry.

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

Shard::Shard(Shared& s, std::size_t index)
    : shared(s), store(s.store), settings(s.settings), runsMatchmaker(index == 0) {
    std::random_device device;
    rng.seed(settings.seed ? settings.seed + static_cast<std::uint32_t>(index) : device());
    idRng.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
    callbacks.frame = [this](RoomConnection& c, ValueMap&& f) { onFrame(c, f); };
    callbacks.overLimit = [this](RoomConnection& c, const ValueMap& f) { onOverLimit(c, f); };
    callbacks.closed = [this](RoomConnection& c) { onClosed(c); };
    scheduleTick();
    thread = std::thread([this] { run(); });
}

void Shard::run() {
    const GameClock::duration window = settings.sendWindow;
    if (window <= GameClock::duration::zero()) {
        ioc.run();
        return;
    }
    while (!ioc.stopped()) {
        if (connections.empty()) {
            ioc.run_one();
            continue;
        }
        const TimePoint next = GameClock::now() + window;
        ioc.poll();
        std::this_thread::sleep_until(next);
    }
}

std::string Shard::randomId(std::size_t length) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
    std::string id(length, 'x');
    for (char& c : id)
        c = alphabet[pick(idRng)];
    return id;
}

void Shard::createConnection(tcp::socket socket, http::request<http::string_body> request) {
    if (shared.stopped) {
        --shared.liveConnections;
        --load;
        return;
    }
    auto conn = std::make_shared<RoomConnection>(std::move(socket), callbacks, writes,
                                                 shared.nextConnection++);
    connections.emplace(conn->id(), Link{conn});
    conn->start(std::move(request), settings.joinDeadline);
}

// Moves a connection to another thread and runs `arrived` there once it is. The connection
// keeps its output and reads nothing until then.
void Shard::moveConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                           Arrived arrived) {
    // One whose close was handled here already arrives closed, and is not counted there.
    const bool counted = connections.erase(conn->id()) > 0;
    if (counted) {
        --load;
        ++target.load;
    }
    migrateConnection(
        conn, target,
        [&target, counted, arrived = std::move(arrived)](const std::shared_ptr<RoomConnection>& c) {
            if (counted) target.connections.emplace(c->id(), Link{c});
            // Arrived after the stop closed this thread's connections.
            if (target.shared.stopped) c->close(closeGoingAway);
            arrived(target, c);
        });
}

Shard::Link* Shard::linkOf(const RoomConnection& c) {
    auto it = connections.find(c.id());
    return it == connections.end() ? nullptr : &it->second;
}

void Shard::error(RoomConnection& c, int code, std::string_view message) {
    c.send(messages::errorFrame(code, message));
}

RoomConnection* Shard::connectionOf(std::int64_t account) {
    auto s = sessionOfAccount.find(account);
    if (s == sessionOfAccount.end()) return nullptr;
    return s->second->conn.get();
}

void Shard::sendTo(std::int64_t account, std::string_view frame) {
    if (RoomConnection* c = connectionOf(account)) c->send(frame);
}

void Shard::sendMessage(std::int64_t account, const Value& message) {
    if (RoomConnection* c = connectionOf(account)) c->send(messages::msgFrame(message));
}

std::string Shard::battleOf(std::int64_t account) const {
    auto it = seats.find(account);
    return it == seats.end() ? std::string() : it->second.slot->battle.id();
}

// Ties a session to its account's seat, both ways, when the account is in a battle here.
void Shard::attach(Session& s) {
    auto it = seats.find(s.account);
    if (it == seats.end()) return;
    s.seat = &it->second;
    it->second.slot->sessionOf[it->second.team - 1] = &s;
}

void Shard::detach(Session& s) {
    if (!s.seat) return;
    Session*& held = s.seat->slot->sessionOf[s.seat->team - 1];
    if (held == &s) held = nullptr;
    s.seat = nullptr;
}

// Gives up the account's place on this thread once nothing of it is left here, so that its
// next join may start anywhere.
void Shard::releaseIfIdle(std::int64_t account) {
    if (sessionOfAccount.count(account) || seats.count(account) || missedResults.count(account))
        return;
    std::lock_guard lock(shared.mutex);
    auto home = shared.homeOf.find(account);
    if (home == shared.homeOf.end() || home->second != this) return;
    if (shared.startingOf.count(account) || shared.entrants.count(account) ||
        shared.searchPending.count(account) || shared.clusterTickets.count(account) ||
        shared.arriving.count(account))
        return;
    shared.homeOf.erase(home);
    // Compared and deleted there: a home another node set meanwhile (a pairing sent the
    // player there) stays.
    if (shared.cluster)
        shared.clusterLater([c = shared.cluster, account] { c->releaseHome(account); });
}

void Shard::shutdown() {
    ticker.cancel();
    std::vector<std::shared_ptr<RoomConnection>> all;
    for (auto& [id, link] : connections)
        all.push_back(link.conn);
    for (auto& conn : all)
        conn->close(closeGoingAway);
}

void Shard::migrateConnection(const std::shared_ptr<RoomConnection>& conn, Shard& target,
                              std::function<void(const std::shared_ptr<RoomConnection>&)> arrived) {
    conn->migrate(target.ioc, target.callbacks, target.writes, std::move(arrived));
}

}  // namespace server::online::game_threads
