#include "server/http/http_server.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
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
#include "server/http/router.h"
#include "server/http/work_pool.h"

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

class Session;

}  // namespace

struct HttpServerImpl {
    HttpServerImpl(HttpServer::Options o, const Router& r)
        : options(std::move(o)),
          router(r),
          slowPool(static_cast<size_t>(std::max(1, options.slowThreads))),
          acceptor(io),
          graceTimer(io),
          acceptTimer(io) {}

    // Sessions still queued in the io_context are destroyed with it and unregister then; they
    // must not post anything into it any more.
    ~HttpServerImpl() {
        std::lock_guard lock(sessionsMutex);
        destroying = true;
    }

    void accept();
    void acceptAfter(std::chrono::milliseconds wait);
    // Returns the number of open sessions asked.
    size_t closeIdleSessions(std::chrono::steady_clock::duration idleFor);
    size_t sessionCount();
    void beginStop();
    void addSession(Session* session, std::weak_ptr<Session> weak);
    void removeSession(Session* session);

    // Declared before the io_context: sessions still queued in it unregister themselves while
    // it is destroyed.
    std::mutex sessionsMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    bool destroying = false;
    std::atomic<bool> stopping{false};

    HttpServer::Options options;
    const Router& router;
    net::io_context io;
    WorkPool slowPool;
    tcp::acceptor acceptor;
    net::steady_timer graceTimer;
    // The accept loop has one step outstanding at a time, so these are touched by one handler
    // at a time.
    net::steady_timer acceptTimer;
    AcceptFailures acceptFailures{"http"};
    WarningEverySecond fullWarning;
    size_t connectionCap = 0;
    WebSocketHandler webSocketHandler;
    std::function<size_t()> otherConnections;
    std::function<void()> stopHandler;
    uint16_t boundPort = 0;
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

HttpRequest toRequest(const http::request<http::string_body>& req, const std::string& peer) {
    HttpRequest out;
    out.remoteAddress = peer;
    out.method = std::string(req.method_string());
    std::string_view target(req.target().data(), req.target().size());
    size_t q = target.find('?');
    out.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) out.query = std::string(target.substr(q + 1));
    out.segments = splitPath(out.path);
    out.body = req.body();
    if (auto it = req.find(http::field::authorization); it != req.end()) {
        out.authorization = std::string(it->value());
    }
    if (auto it = req.find(http::field::content_type); it != req.end()) {
        out.contentType = std::string(it->value());
    }
    if (auto it = req.find("Idempotency-Key"); it != req.end()) {
        out.idempotencyKey = std::string(it->value());
    }
    return out;
}

// One client connection: reads requests one after the other (keep-alive), answers each, and
// hands the socket over when a request asks for a WebSocket on "/ws".
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServerImpl& server)
        : stream_(std::move(socket)), server_(server) {
        beast::error_code ec;
        const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
        if (!ec) peer_ = peer.address().to_string();
    }

    ~Session() { server_.removeSession(this); }

    void start() {
        server_.addSession(this, weak_from_this());
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Runs on the session's strand: closes the connection if it has waited for a request for
    // at least `idleFor` (a busy one closes after its reply when the server stops).
    void closeIfIdle(std::chrono::steady_clock::duration idleFor = {}) {
        if (!busy_ && std::chrono::steady_clock::now() - idleSince_ >= idleFor) close();
    }

    net::any_io_executor executor() { return stream_.get_executor(); }

private:
    void read() {
        if (server_.stopping) return close();
        busy_ = false;
        idleSince_ = std::chrono::steady_clock::now();
        parser_.emplace();
        parser_->body_limit(kBodyLimit);
        parser_->header_limit(16 * 1024);
        stream_.expires_after(kIdleTimeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            busy_ = true;
            return write(textResponse(413, "Request body too large"), false, 11, "?", "?");
        }
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset ||
            ec == net::error::eof) {
            return close();
        }
        if (ec) {
            busy_ = true;
            return write(textResponse(400, "Bad request"), false, 11, "?", "?");
        }
        busy_ = true;
        handle(parser_->release());
    }

    void handle(http::request<http::string_body> req) {
        started_ = std::chrono::steady_clock::now();
        std::string method(req.method_string());
        std::string path(logPath(std::string_view(req.target().data(), req.target().size())));
        bool keepAlive = req.keep_alive();
        unsigned version = req.version();

        if (path == "/ws" && beast::websocket::is_upgrade(req)) {
            if (server_.webSocketHandler) {
                spdlog::info("{} {} upgrade", method, path);
                stream_.expires_never();
                server_.webSocketHandler(stream_.release_socket(), std::move(req));
                return;
            }
            return write(textResponse(404, "Not found"), false, version, method, path);
        }

        HttpRequest request = toRequest(req, peer_);
        Router::Match match = server_.router.match(request);
        if (match.kind == Router::Match::Kind::notFound) {
            return write(textResponse(404, "Not found"), keepAlive, version, method, path);
        }
        if (match.kind == Router::Match::Kind::wrongMethod) {
            return write(textResponse(405, "Method not allowed"), keepAlive, version, method, path);
        }
        if (match.lane == RouteLane::quick) {
            return write(runHandler(*match.handler, request, match.params), keepAlive, version,
                         method, path);
        }
        const auto queue =
            match.lane == RouteLane::slow ? WorkPool::Queue::first : WorkPool::Queue::later;
        server_.slowPool.post(queue, [self = shared_from_this(), handler = match.handler,
                                     request = std::move(request), params = std::move(match.params),
                                     keepAlive, version, method, path]() mutable {
            HttpResponse response = runHandler(*handler, request, params);
            net::post(self->stream_.get_executor(), [self, response = std::move(response),
                                                     keepAlive, version, method, path]() mutable {
                self->write(std::move(response), keepAlive, version, method, path);
            });
        });
    }

    static HttpResponse runHandler(const RouteHandler& handler, const HttpRequest& request,
                                   const PathParams& params) {
        try {
            return handler(request, params);
        } catch (const std::exception& e) {
            spdlog::error("{} {} failed: {}", request.method, request.path, e.what());
            return textResponse(500, "Internal server error");
        }
    }

    void write(HttpResponse response, bool keepAlive, unsigned version, std::string method,
               std::string path) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(response.status), version);
        res->set(http::field::content_type, response.contentType);
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(keepAlive && !server_.stopping);
        res->body() = std::move(response.body);
        res->prepare_payload();
        bool closeAfter = !res->keep_alive();
        auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
                .count();
        if (response.apiStatus != 0) {
            spdlog::info("{} {} {} ({}) {:.1f} ms", method, path, response.status,
                         response.apiStatus, elapsed);
        } else {
            spdlog::info("{} {} {} {:.1f} ms", method, path, response.status, elapsed);
        }
        stream_.expires_after(kIdleTimeout);
        http::async_write(
            stream_, *res,
            [self = shared_from_this(), res, closeAfter](beast::error_code ec, size_t) {
                if (ec || closeAfter) return self->close();
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpServerImpl& server_;
    std::string peer_;
    bool busy_ = false;
    std::chrono::steady_clock::time_point idleSince_;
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
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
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
        net::post(session->executor(), [session, idleFor] { session->closeIfIdle(idleFor); });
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
    }
}

void HttpServerImpl::beginStop() {
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptTimer.cancel();
    if (stopHandler) stopHandler();
    if (closeIdleSessions({}) == 0) return;
    graceTimer.expires_after(kStopGrace);
    graceTimer.async_wait([this](beast::error_code ec) {
        if (ec) return;
        spdlog::warn("connections still busy after the grace period; closing them");
        io.stop();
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
    return impl_->boundPort;
}

void HttpServer::run() {
    int threads = impl_->options.threads;
    if (threads <= 0) {
        threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    }
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& t : pool)
        t.join();
}

void HttpServer::stop() {
    if (impl_->stopping.exchange(true)) return;
    net::post(impl_->io, [impl = impl_.get()] { impl->beginStop(); });
}

uint16_t HttpServer::port() const {
    return impl_->boundPort;
}

const std::string& HttpServer::host() const {
    return impl_->options.host;
}

}  // namespace server
