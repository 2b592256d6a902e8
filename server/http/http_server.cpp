#include "server/http/http_server.h"

#include <sched.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/http/accept_failures.h"
#include "server/http/reply_writer.h"
#include "server/http/router.h"
#include "server/http/work_pool.h"
#include "server/store/store_unavailable.h"

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr size_t kBodyLimit = 64 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(30);
constexpr auto kStopGrace = std::chrono::seconds(10);
// At the connection cap, connections waiting this long for a request make room for new ones.
constexpr auto kIdleWhenFull = std::chrono::seconds(1);
constexpr auto kFullRetry = std::chrono::milliseconds(100);
// How often connections are checked against kIdleTimeout: one sweep instead of a timer armed
// at every read and write.
constexpr auto kSweepEvery = std::chrono::seconds(1);

class Session;

// The threads a process may run on (its affinity), so that a server pinned to two cores does
// not start four threads that only take turns.
int defaultThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int usable = sched_getaffinity(0, sizeof set, &set) == 0
                     ? CPU_COUNT(&set)
                     : static_cast<int>(std::thread::hardware_concurrency());
    return std::min(4, std::max(1, usable));
}

// One connection thread: its own io_context, so that a connection's handlers all run on one
// thread and need no strand, and the threads share no queue.
struct Worker {
    net::io_context io{1};
    // Keeps the thread running while it has no connection; released once the stop is done.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> guard{
        net::make_work_guard(io)};
    std::thread thread;
};

}  // namespace

struct HttpServerImpl {
    HttpServerImpl(HttpServer::Options o, const Router& r)
        : options(std::move(o)),
          router(r),
          workers(makeWorkers(options.threads > 0 ? options.threads : defaultThreads())),
          io(workers.front()->io),
          slowPool(static_cast<size_t>(std::max(1, options.slowThreads))),
          acceptor(io),
          graceTimer(io),
          acceptTimer(io),
          sweepTimer(io) {}

    // Sessions still queued in the io_contexts are destroyed with them and unregister then;
    // they must not post anything into them any more.
    ~HttpServerImpl() {
        {
            std::lock_guard lock(sessionsMutex);
            destroying = true;
        }
        releaseThreads();
    }

    static std::vector<std::unique_ptr<Worker>> makeWorkers(int count) {
        std::vector<std::unique_ptr<Worker>> out;
        for (int i = 0; i < count; ++i)
            out.push_back(std::make_unique<Worker>());
        return out;
    }

    void accept();
    void acceptAfter(std::chrono::milliseconds wait);
    void sweep();
    // Posts the check to every open session; returns how many there are.
    size_t closeIdleSessions(std::chrono::steady_clock::duration idleFor);
    size_t sessionCount();
    void beginStop();
    void addSession(Session* session, std::weak_ptr<Session> weak);
    void removeSession(Session* session);
    // Lets the connection threads end once nothing is queued. Callable from any thread.
    void releaseThreads();

    // Declared before the io_contexts: sessions still queued in them unregister themselves
    // while they are destroyed.
    std::mutex sessionsMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    bool destroying = false;
    std::atomic<bool> stopping{false};

    HttpServer::Options options;
    const Router& router;
    std::vector<std::unique_ptr<Worker>> workers;
    std::once_flag released;
    size_t nextWorker = 0;  // touched by the accept loop only
    // The first worker's context also runs the accept loop and the timers below.
    net::io_context& io;
    WorkPool slowPool;
    tcp::acceptor acceptor;
    net::steady_timer graceTimer;
    // The accept loop has one step outstanding at a time, so these are touched by one handler
    // at a time.
    net::steady_timer acceptTimer;
    net::steady_timer sweepTimer;
    AcceptFailures acceptFailures{"http"};
    WarningEverySecond fullWarning;
    size_t connectionCap = 0;
    WebSocketHandler webSocketHandler;
    std::function<size_t()> otherConnections;
    std::function<void()> stopHandler;
    uint16_t boundPort = 0;
    RouteStats unmatched{"unmatched"};
};

namespace {

HttpResponse textResponse(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

// Only the path goes to the log: a query may carry something private.
std::string_view logPath(std::string_view target) {
    return target.substr(0, target.find('?'));
}

std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

// The client behind a trusted proxy is the one the proxy names; anyone else's header is
// ignored, so that nobody can pose as another address to the limits per address.
std::string clientAddress(const http::request<http::string_body>& req, const std::string& peer,
                          const std::vector<std::string>& trustedProxies) {
    if (std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    auto it = req.find("X-Real-IP");
    if (it == req.end()) return peer;
    beast::error_code ec;
    auto named = net::ip::make_address(std::string(view(it->value())), ec);
    return ec ? peer : named.to_string();
}

HttpRequest toRequest(http::request<http::string_body>& req, const std::string& peer,
                      const std::vector<std::string>& trustedProxies) {
    HttpRequest out;
    out.remoteAddress = clientAddress(req, peer, trustedProxies);
    out.method = view(req.method_string());
    std::string_view target = view(req.target());
    size_t q = target.find('?');
    out.path = target.substr(0, q);
    if (q != std::string_view::npos) out.query = target.substr(q + 1);
    out.segments = splitPath(out.path);
    out.body = std::move(req.body());
    if (auto it = req.find(http::field::authorization); it != req.end()) {
        out.authorization = view(it->value());
    }
    if (auto it = req.find(http::field::content_type); it != req.end()) {
        out.contentType = view(it->value());
    }
    if (auto it = req.find("Idempotency-Key"); it != req.end()) {
        out.idempotencyKey = view(it->value());
    }
    if (auto it = req.find(http::field::accept_encoding); it != req.end()) {
        out.acceptEncoding = view(it->value());
    }
    if (auto it = req.find(http::field::if_none_match); it != req.end()) {
        out.ifNoneMatch = view(it->value());
    }
    return out;
}

// What a reply needs of its request once the handler is done.
struct ReplyTo {
    bool keepAlive = false;
    unsigned version = 11;
    std::string method;
    std::string path;
    RouteStats* stats = nullptr;  // the matched route's; none: the server's "unmatched"
};

// One client connection: reads requests one after the other (keep-alive), answers each, and
// hands the socket over when a request asks for a WebSocket on "/ws". It lives on one
// worker's thread from accept to close, and keeps its parser's buffer and its reply buffer
// from one request to the next.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServerImpl& server)
        : socket_(std::move(socket)), server_(server) {
        beast::error_code ec;
        const tcp::endpoint peer = socket_.remote_endpoint(ec);
        if (!ec) peer_ = peer.address().to_string();
    }

    ~Session() { server_.removeSession(this); }

    void start() {
        server_.addSession(this, weak_from_this());
        net::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Runs on the session's thread: closes the connection if it has waited for a request for
    // at least `idleFor` (a busy one closes after its reply when the server stops). With
    // `writesToo`, also when a reply has been waiting that long for the client to take it.
    void closeIfIdle(std::chrono::steady_clock::duration idleFor, bool writesToo) {
        const bool waiting = state_ == State::reading || (writesToo && state_ == State::writing);
        if (waiting && std::chrono::steady_clock::now() - since_ >= idleFor) close();
    }

    net::any_io_executor executor() { return socket_.get_executor(); }

private:
    enum class State { reading, handling, writing };

    void read() {
        if (server_.stopping) return close();
        state_ = State::reading;
        since_ = std::chrono::steady_clock::now();
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        parser_->header_limit(16 * 1024);
        http::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        state_ = State::handling;
        started_ = std::chrono::steady_clock::now();
        if (ec == http::error::body_limit) {
            return write(textResponse(413, "Request body too large"), {false, 11, "?", "?"});
        }
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof ||
            ec == net::error::bad_descriptor) {
            return close();
        }
        if (ec) return write(textResponse(400, "Bad request"), {false, 11, "?", "?"});
        handle();
    }

    void handle() {
        auto& req = parser_->get();
        ReplyTo to{req.keep_alive(), req.version(), std::string(view(req.method_string())),
                   std::string(logPath(view(req.target())))};

        if (to.path == "/ws" && beast::websocket::is_upgrade(req)) {
            if (server_.webSocketHandler) {
                spdlog::info("{} {} upgrade", to.method, to.path);
                server_.webSocketHandler(std::move(socket_), parser_->release());
                return;
            }
            to.keepAlive = false;
            return write(textResponse(404, "Not found"), std::move(to));
        }

        HttpRequest request = toRequest(req, peer_, server_.options.trustedProxies);
        Router::Match match = server_.router.match(request);
        if (match.kind == Router::Match::Kind::notFound) {
            return write(textResponse(404, "Not found"), std::move(to));
        }
        if (match.kind == Router::Match::Kind::wrongMethod) {
            return write(textResponse(405, "Method not allowed"), std::move(to));
        }
        to.stats = match.stats;
        if (match.lane == RouteLane::quick) {
            return write(runHandler(*match.handler, request, match.params), std::move(to));
        }
        const auto queue =
            match.lane == RouteLane::slow ? WorkPool::Queue::first : WorkPool::Queue::later;
        server_.slowPool.post(
            queue,
            [self = shared_from_this(), handler = match.handler, request = std::move(request),
             params = std::move(match.params), to = std::move(to)]() mutable {
                HttpResponse response = runHandler(*handler, request, params);
                auto executor = self->socket_.get_executor();
                net::post(executor, [self = std::move(self), response = std::move(response),
                                     to = std::move(to)]() mutable {
                    self->write(std::move(response), std::move(to));
                });
            });
    }

    static HttpResponse runHandler(const RouteHandler& handler, const HttpRequest& request,
                                   const PathParams& params) {
        try {
            return handler(request, params);
        } catch (const StoreUnavailable& e) {
            // A database restarting: refused cleanly, and the client tries again.
            spdlog::warn("{} {} refused: {}", request.method, request.path, e.what());
            return textResponse(503, "The server cannot reach its database. Try again shortly");
        } catch (const std::exception& e) {
            spdlog::error("{} {} failed: {}", request.method, request.path, e.what());
            return textResponse(500, "Internal server error");
        }
    }

    void write(const HttpResponse& response, ReplyTo to) {
        const bool keepAlive = to.keepAlive && !server_.stopping;
        writeReply(out_, response, to.version, keepAlive);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        (to.stats ? *to.stats : server_.unmatched)
            .record(response.apiStatus != 0 ? response.apiStatus : response.status, seconds);
        if (spdlog::should_log(spdlog::level::info)) logReply(response, to, seconds);
        state_ = State::writing;
        since_ = std::chrono::steady_clock::now();
        net::async_write(socket_, net::buffer(out_),
                         [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                             if (ec || !keepAlive) return self->close();
                             self->read();
                         });
    }

    void logReply(const HttpResponse& response, const ReplyTo& to, double seconds) const {
        const double elapsed = seconds * 1000;
        if (response.apiStatus != 0) {
            spdlog::info("{} {} {} ({}) {:.1f} ms", to.method, to.path, response.status,
                         response.apiStatus, elapsed);
        } else {
            spdlog::info("{} {} {} {:.1f} ms", to.method, to.path, response.status, elapsed);
        }
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string out_;
    HttpServerImpl& server_;
    std::string peer_;
    State state_ = State::handling;
    // When the current read or write began.
    std::chrono::steady_clock::time_point since_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

// Accepting pauses at the connection cap, so that descriptors never run out under a flood of
// idle connections: those waiting a second or more for a request are closed, and new
// connections wait in the listen queue meanwhile. When descriptors run out all the same, the
// loop waits too rather than spinning.
void HttpServerImpl::accept() {
    if (stopping) return;
    const size_t open = sessionCount() + (otherConnections ? otherConnections() : 0);
    if (open >= connectionCap) {
        std::uint64_t repeats = 0;
        if (fullWarning.due(&repeats))
            spdlog::warn("{} connections open: closing idle ones before accepting more",
                         connectionCap);
        closeIdleSessions(kIdleWhenFull);
        return acceptAfter(kFullRetry);
    }
    // Connections go to the workers in turn.
    net::io_context& target = workers[nextWorker++ % workers.size()]->io;
    acceptor.async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping) return;
        if (ec) {
            const auto wait = acceptFailures.record(ec);
            if (AcceptFailures::isShortage(ec)) closeIdleSessions(kIdleWhenFull);
            return wait.count() > 0 ? acceptAfter(wait) : accept();
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), *this)->start();
        accept();
    });
}

void HttpServerImpl::acceptAfter(std::chrono::milliseconds wait) {
    acceptTimer.expires_after(wait);
    acceptTimer.async_wait([this](beast::error_code ec) {
        if (!ec) accept();
    });
}

void HttpServerImpl::sweep() {
    sweepTimer.expires_after(kSweepEvery);
    sweepTimer.async_wait([this](beast::error_code ec) {
        if (ec || stopping) return;
        std::vector<std::shared_ptr<Session>> live;
        {
            std::lock_guard lock(sessionsMutex);
            for (auto& [raw, weak] : sessions) {
                if (auto session = weak.lock()) live.push_back(std::move(session));
            }
        }
        for (auto& session : live) {
            net::post(session->executor(), [session] { session->closeIfIdle(kIdleTimeout, true); });
        }
        sweep();
    });
}

size_t HttpServerImpl::sessionCount() {
    std::lock_guard lock(sessionsMutex);
    return sessions.size();
}

size_t HttpServerImpl::closeIdleSessions(std::chrono::steady_clock::duration idleFor) {
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(sessionsMutex);
        live.reserve(sessions.size());
        for (auto& [raw, weak] : sessions) {
            if (auto session = weak.lock()) live.push_back(std::move(session));
        }
    }
    for (auto& session : live) {
        net::post(session->executor(),
                  [session, idleFor] { session->closeIfIdle(idleFor, false); });
    }
    return live.size();
}

void HttpServerImpl::addSession(Session* session, std::weak_ptr<Session> weak) {
    std::lock_guard lock(sessionsMutex);
    sessions.emplace(session, std::move(weak));
}

void HttpServerImpl::removeSession(Session* session) {
    std::lock_guard lock(sessionsMutex);
    sessions.erase(session);
    if (stopping && sessions.empty() && !destroying) {
        net::post(io, [this] { graceTimer.cancel(); });
        releaseThreads();
    }
}

void HttpServerImpl::releaseThreads() {
    std::call_once(released, [this] {
        for (auto& worker : workers)
            worker->guard.reset();
    });
}

void HttpServerImpl::beginStop() {
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptTimer.cancel();
    sweepTimer.cancel();
    if (stopHandler) stopHandler();
    if (closeIdleSessions({}) == 0) return releaseThreads();
    graceTimer.expires_after(kStopGrace);
    graceTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        spdlog::warn("connections still busy after the grace period; closing them");
        for (auto& worker : workers)
            worker->io.stop();
    });
}

HttpServer::HttpServer(Options options, const Router& router)
    : impl_(std::make_unique<HttpServerImpl>(std::move(options), router)) {}

HttpServer::~HttpServer() {
    stop();
    impl_->slowPool.join();
}

void HttpServer::setWebSocketHandler(WebSocketHandler handler) {
    impl_->webSocketHandler = std::move(handler);
}

void HttpServer::setOtherConnections(std::function<size_t()> count) {
    impl_->otherConnections = std::move(count);
}

void HttpServer::setStopHandler(std::function<void()> handler) {
    impl_->stopHandler = std::move(handler);
}

uint16_t HttpServer::start() {
    beast::error_code ec;
    auto address = net::ip::make_address(impl_->options.host, ec);
    if (ec) throw std::runtime_error("bad host address: " + impl_->options.host);
    tcp::endpoint endpoint(address, impl_->options.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + impl_->options.host + ":" +
                                 std::to_string(impl_->options.port) + ": " + ec.message());
    }
    impl_->boundPort = acceptor.local_endpoint().port();
    impl_->connectionCap = impl_->options.maxConnections;
    if (impl_->connectionCap == 0) {
        const size_t limit = descriptorLimit();
        const size_t reserve = std::max<size_t>(64, limit / 8);
        impl_->connectionCap = limit > reserve + 16 ? limit - reserve : 16;
    }
    impl_->accept();
    impl_->sweep();
    return impl_->boundPort;
}

// Every worker has its own thread and its guard; the caller only waits. The guards go once
// the stop has closed the last connection, from whichever thread closed it, so no worker waits
// for a message that another must deliver.
void HttpServer::run() {
    for (auto& worker : impl_->workers)
        worker->thread = std::thread([io = &worker->io] { io->run(); });
    for (auto& worker : impl_->workers)
        worker->thread.join();
}

void HttpServer::stop() {
    if (impl_->stopping.exchange(true)) return;
    net::post(impl_->io, [impl = impl_.get()] { impl->beginStop(); });
}

void HttpServer::writeMetrics(std::string& out) const {
    std::string requests =
        "# HELP quorvi_http_requests_total Web API and page requests by route and reply "
        "status (the API envelope's, else HTTP's)\n# TYPE quorvi_http_requests_total counter\n";
    std::string latency =
        "# HELP quorvi_http_request_seconds Time from a request read to its reply written\n"
        "# TYPE quorvi_http_request_seconds histogram\n";
    impl_->router.forEachStats([&](const RouteStats& s) { s.render(requests, latency); });
    impl_->unmatched.render(requests, latency);
    out += requests;
    out += latency;
}

uint16_t HttpServer::port() const {
    return impl_->boundPort;
}

const std::string& HttpServer::host() const {
    return impl_->options.host;
}

}  // namespace server
