/*
 * Runs the online game server on a set of shards, each with its own event loop and thread. A
 * socket comes from the own listener or from adopt(), and once its upgrade request is read it
 * moves to the shard with the fewest connections. Searches, homes and reservations are shared
 * between the shards under one mutex; work for a shard is posted to its loop after that mutex is
 * released. Word from other cluster nodes arrives through a callback and is matched against the
 * shared state. For an orderly end, drain() refuses the waiting searches, drained() tells when the
 * battles are over, and stop() ends the threads.
 */
#include "server/game/game_server.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "server/game/shard.h"
#include "server/http/accept_failures.h"

namespace server::online {

using namespace game_threads;
using namespace std::chrono_literals;

namespace {

// The CPUs this process may run on, so that a server pinned with taskset gets one game thread
// per CPU it was given.
std::size_t usableCpus() {
    // The affinity mask counts only the CPUs granted: a process pinned to CPUs 0-3 of a 16-CPU
    // machine gets 4. The fallback can report 0 when the number is unknown, hence the minimum of
    // 1, which guarantees that a first shard exists.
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
    // Set by the first stop(), so that the destructor's call after an explicit stop does not join
    // the threads twice.
    std::atomic<bool> joined{false};

    // The order matters: leftover battles are settled before any shard exists, the timer needs the
    // first shard's loop, and listening to the cluster comes last because reserved() may use the
    // shards as soon as it is registered. A thread count of 0 or less means one per usable CPU.
    Impl(GameStore& s, const Settings& st) : shared(s, st) {
        settleLeftOpen();
        std::size_t n = st.threads > 0 ? static_cast<std::size_t>(st.threads) : usableCpus();
        for (std::size_t i = 0; i < n; ++i)
            shards.push_back(std::make_unique<Shard>(shared, i));
        acceptTimer.emplace(shards[0]->ioc);
        if (shared.cluster) shared.cluster->listen([this](Reservation r) { reserved(r); });
    }

    // Another node's second player took the ticket of a waiter of this node (cluster thread).
    void reserved(const Reservation& r) {
        // No second player is coming, so there is nothing to hold or to expect.
        if (r.second == 0) return first().giveBackWaiter(r.waiter);
        Shard* at = nullptr;
        bool waiterHere = false;
        {
            std::lock_guard lock(shared.mutex);
            // The waiter counts as here only if it is still searching, still has a cluster ticket
            // and is not already entering a battle. It then leaves the local matchmaker, so that
            // no local search can take it too, and is held until the reservation wait runs out.
            waiterHere = shared.entrants.count(r.waiter) && shared.clusterTickets.count(r.waiter) &&
                         !shared.startingOf.count(r.waiter);
            if (waiterHere) {
                shared.matchmaker.drop(r.waiter);
                shared.held[r.waiter] =
                    HeldWaiter{GameClock::now() + shared.settings.reservationWait, r};
            }
            // Expected either way: with the waiter gone it searches on when it comes.
            shared.arriving[r.second] = Arrival{r, GameClock::now(), false};
            // Looked up under the same lock that records the arrival, so `at` is set exactly when
            // the second player's home was already registered here.
            if (auto h = shared.homeOf.find(r.second); h != shared.homeOf.end()) at = h->second;
        }
        spdlog::info("battle {}: account {} is on its way to {}", r.battleId, r.second,
                     waiterHere ? "its waiter " + std::to_string(r.waiter) : "a waiter who left");
        // Already here: it joined before this word came.
        if (at) asio::post(at->ioc, [at, second = r.second] { at->tryArrival(second); });
    }

    // The shared store lost its keys: this node's homes and waiting searches go back.
    void restoreClusterState() {
        // Copies what is needed under the lock and calls the cluster only afterwards, since those
        // calls may block on the shared store.
        if (!shared.cluster) return;
        std::vector<std::int64_t> homes;
        std::vector<std::pair<std::int64_t, ClusterSearch>> searches;
        {
            std::lock_guard lock(shared.mutex);
            for (const auto& [account, at] : shared.homeOf)
                homes.push_back(account);
            // Only searches still truly waiting go back. One that is held has been taken by
            // another node's player, one being withdrawn is about to end, and one the matchmaker
            // no longer knows has nothing left to wait for; queueing any of these again could pair
            // the account twice.
            for (const auto& [account, t] : shared.clusterTickets)
                if (!shared.held.count(account) && !shared.withdrawing.count(account) &&
                    shared.matchmaker.waitingBattle(account))
                    searches.emplace_back(account, t.search);
        }
        if (!homes.empty() || !searches.empty())
            spdlog::info("the cluster's shared store lost them: {} homes and {} searches put back",
                         homes.size(), searches.size());
        shared.clusterLater([c = shared.cluster, homes = std::move(homes)] {
            for (std::int64_t account : homes)
                c->restoreHome(account);
        });
        for (const auto& [account, search] : searches)
            first().putBack(account, search, false);
    }

    Shard& first() { return *shards[0]; }

    // Before any connection: what the last run could not finish is ended, the entry given back.
    void settleLeftOpen() {
        std::vector<SettledEntry> settled;
        // A failure here is logged and the server starts all the same, with the settled count left
        // untouched.
        try {
            settled = shared.store.settleLeftOpen();
        } catch (const std::exception& e) {
            spdlog::error("the battles left open could not be settled: {}", e.what());
            return;
        }
        for (const SettledEntry& e : settled)
            spdlog::info("battle {} settled after a restart: account {}, {} gold returned",
                         e.battleId, e.accountId, e.refund);
        if (!settled.empty())
            spdlog::info("{} battle rows left open by the last run were settled", settled.size());
        shared.statSettled = settled.size();
    }

    void drain() {
        std::vector<std::pair<Shard*, std::int64_t>> told;
        {
            std::lock_guard lock(shared.mutex);
            // The exchange makes a second drain() return without doing anything. It happens under
            // the mutex, together with the emptying of the search list.
            if (shared.draining.exchange(true)) return;
            // The searches waiting were not charged: they end now, told why.
            for (const auto& [account, entrant] : shared.entrants) {
                // The shard to tell is noted while the lock is held, because the refusals are
                // posted only after the list is cleared and the lock released.
                told.emplace_back(shared.homeFor(account, &first()), account);
                shared.matchmaker.drop(account);
                shared.forgetClusterSearch(account);
            }
            shared.entrants.clear();
            shared.statSearching = 0;
        }
        spdlog::info("stopping: no new searches; {} battles running go on to their result",
                     shared.liveBattles.load());
        for (const auto& [at, account] : told)
            asio::post(at->ioc, [at = at, account = account] {
                at->refuse(account, rules::refusedMaintenance, kRestarting);
            });
        // Queued behind the refusals, so a shard is told of its ended searches before it looks for
        // homes to release.
        if (shared.cluster)
            for (auto& s : shards)
                asio::post(s->ioc, [shard = s.get()] { shard->releaseIdleHomes(); });
    }

    // Counts battles still being started as well as running ones, as a pairing may not show up in
    // liveBattles yet. It does not check for draining, so an idle server reports true as well; the
    // answer is final only after drain().
    bool drained() {
        std::lock_guard lock(shared.mutex);
        return shared.liveBattles == 0 && shared.startingOf.empty();
    }

    // The thread with the fewest connections.
    Shard& quietest() {
        // The loads are read one after another while other threads may change them, so the result
        // is a good guess, not an exact minimum. Ties go to the lower index: loads 3, 1, 1 choose
        // the second shard.
        Shard* best = shards[0].get();
        for (auto& s : shards)
            if (s->load < best->load) best = s.get();
        return *best;
    }

    // Hands a socket whose upgrade request was read to a game thread; any thread.
    void handOver(tcp::socket socket, http::request<http::string_body> request) {
        beast::error_code ec;
        // The protocol (IPv4 or IPv6) is needed to rebuild the socket on the other loop and must
        // be read before release(), after which this object no longer has the descriptor.
        const tcp::endpoint local = socket.local_endpoint(ec);
        if (ec) return;
        // An asio socket is tied to the loop it was made on. Releasing the bare descriptor lets
        // the shard wrap it in a socket of its own loop.
        const auto handle = socket.release(ec);
        if (ec) return;
        ++shared.liveConnections;
        Shard& shard = quietest();
        // Counted here and not on the shard's thread, so that the next quietest() in a burst of
        // connections already sees this one.
        ++shard.load;
        asio::post(shard.ioc, [&shard, protocol = local.protocol(), handle,
                               request = std::move(request)]() mutable {
            tcp::socket own(shard.ioc, protocol, handle);
            shard.createConnection(std::move(own), std::move(request));
        });
    }

    // Keeps one accept pending at a time; each completion starts the next, directly or after the
    // wait that follows an error.
    void acceptLoop() {
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || shared.stopped) return;  // closed
            if (ec) {
                // Out of descriptors: wait for some to come free instead of spinning.
                const auto wait = acceptFailures.record(ec);
                acceptTimer->expires_after(wait);
                // Cancelling the timer in stop() arrives here as an error, which keeps the loop
                // from starting again.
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
        // Shared by the handlers, because stream, buffer and request must outlive each
        // asynchronous call that uses them.
        struct Pending {
            beast::tcp_stream stream;
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            explicit Pending(tcp::socket s) : stream(std::move(s)) {}
        };
        auto p = std::make_shared<Pending>(std::move(socket));
        // One limit for the whole request, so a client that sends it slowly is cut off after ten
        // seconds as well.
        p->stream.expires_after(10s);
        http::async_read(
            p->stream, p->buffer, p->request, [this, p](beast::error_code ec, std::size_t) {
                if (ec) return;
                // The target is compared as a whole: "/ws?x=1" does not match and gets the 404.
                if (p->request.target() == "/ws" && beast::websocket::is_upgrade(p->request)) {
                    // The deadline belongs to reading the request and must not follow the socket
                    // into its session.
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

    // Takes the server down in a fixed order: no new connections, sessions closed, cluster word
    // stopped, loops stopped, then threads and pools joined. The flag is set first so that accept
    // handlers and adopt() turn away whatever still comes in. It must not run on a game thread,
    // which would then have to join itself.
    void stop() {
        if (joined.exchange(true)) return;
        shared.stopped = true;
        // Acceptor and timer are used by handlers on the first thread, so they are closed there
        // too and not from the caller's thread.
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
        if (shared.cluster) shared.cluster->stopListening();
        // All loops are told to stop before the first join, so the threads wind down side by side.
        for (auto& s : shards)
            s->ioc.stop();
        for (auto& s : shards)
            s->thread.join();
        for (auto& s : shards)
            s->storePool.join();
        shared.clusterPool.join();
        // A connection on its way between two threads sits in the queue of the one it goes to
        // with parts of the one it left: what the threads left undone runs here, on this
        // thread alone, so that nothing of one thread outlives it in another's queue.
        for (int round = 0; round < 100; ++round) {
            // A handler run here may post to another shard's queue, so the rounds go on until one
            // runs nothing, with 100 as the upper limit. restart() is needed because poll() on a
            // stopped loop returns without running anything.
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

// Once stopped, the socket is simply dropped, and its destructor closes the connection.
void GameServer::adopt(tcp::socket socket, http::request<http::string_body> request) {
    if (!impl_ || impl_->shared.stopped) return;
    impl_->handOver(std::move(socket), std::move(request));
}

// Opens the acceptor on the first game thread and waits for the outcome, so a bad address or a
// port in use is thrown to the caller. The wait also keeps `bound` alive for the handler that
// refers to it. Calling this on the first game thread would block it forever. With port 0 the
// system picks a free port, and that one is returned.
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

// Only sets the shared flag; unlike drain() it does not itself end the searches already waiting.
void GameServer::setMaintenance(bool on) {
    impl_->shared.maintenance = on;
}

// The counters are read one by one while the game threads go on, so the figures may be slightly
// out of step with each other.
GameServer::Stats GameServer::stats() const {
    Stats s;
    for (const auto& shard : impl_->shards) {
        s.connections += shard->statConnections;
        s.sessions += shard->statSessions;
        s.battles += shard->statBattles;
    }
    s.searching = impl_->shared.statSearching;
    s.battlesFinished = impl_->shared.statFinished;
    s.searches = impl_->shared.statSearches;
    s.pairings = impl_->shared.statPairings;
    s.battlesStarted = impl_->shared.statStarted;
    s.battlesSettled = impl_->shared.statSettled;
    s.redirects = impl_->shared.statRedirects;
    s.crossNodePairings = impl_->shared.statCrossPairings;
    s.clusterFailures = impl_->shared.statClusterFailures;
    return s;
}

void GameServer::restoreClusterState() {
    impl_->restoreClusterState();
}

void GameServer::drain() {
    impl_->drain();
}

bool GameServer::drained() const {
    return impl_->drained();
}

void GameServer::stop() {
    if (impl_) impl_->stop();
}

}  // namespace server::online
