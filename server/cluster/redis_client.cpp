/*
 * Parses the server's address, finds the password, and sends commands over a pool of hiredis
 * connections. A command takes an idle connection or opens one, sends its arguments with explicit
 * lengths, copies the reply into a value, frees hiredis' own tree and hands the connection back. A
 * connection that failed is destroyed instead of returned, so the idle list holds only those whose
 * last command was answered. The pool's mutex covers that list alone; network work happens outside
 * it.
 */
#include "server/cluster/redis_client.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace server {

RedisAddress parseRedisAddress(std::string_view address) {
    constexpr std::string_view scheme = "redis://";
    if (!address.starts_with(scheme)) {
        throw std::invalid_argument("a Redis address is redis://HOST:PORT, not " +
                                    std::string(address));
    }
    address.remove_prefix(scheme.size());
    if (const size_t at = address.find('@'); at != std::string_view::npos) {
        // Not echoed: what stands before the @ is a password.
        throw std::invalid_argument(
            "a Redis address carries no credentials: put the password in a file "
            "(--redis-password-file) or in QUORVI_REDIS_PASSWORD");
    }
    if (const size_t slash = address.find('/'); slash != std::string_view::npos)
        address = address.substr(0, slash);
    RedisAddress out;
    // Without a colon, substr(0, npos) takes the whole rest as the host and the port keeps its
    // default of 6379.
    const size_t colon = address.rfind(':');
    out.host = std::string(address.substr(0, colon));
    if (colon != std::string_view::npos) {
        const auto port = address.substr(colon + 1);
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), out.port);
        // from_chars stops at the first character that is no digit, so the end check is what
        // rejects "70x"; an empty or overflowing port shows up in ec.
        if (ec != std::errc() || end != port.data() + port.size() || out.port <= 0 ||
            out.port > 65535) {
            throw std::invalid_argument("bad port in Redis address " + std::string(address));
        }
    }
    if (out.host.empty()) throw std::invalid_argument("no host in the Redis address");
    return out;
}

std::string redisPassword(const std::string& file) {
    if (file.empty()) {
        const char* env = std::getenv("QUORVI_REDIS_PASSWORD");
        // An unset variable becomes an empty password, which take() reads as "send no AUTH".
        return env ? env : "";
    }
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        throw std::runtime_error("cannot read the Redis password from " + file);
    }
    // getline strips only the newline, so a file with CRLF line ends would otherwise add a
    // carriage return to the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw std::runtime_error("the Redis password file " + file + " is empty");
    return line;
}

namespace {

// Copies recursively, so the result holds no pointer into hiredis' memory and the caller may free
// the reply at once. Text is assigned by length, which keeps zero bytes. Any type not listed, nil
// among them, leaves the default nil.
RedisReply copy(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.type = RedisReply::Type::text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = RedisReply::Type::status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = RedisReply::Type::error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::array;
            for (size_t i = 0; i < r->elements; ++i)
                out.elements.push_back(copy(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

constexpr timeval kTimeout{1, 0};

}  // namespace

// Owns one hiredis context, so a throw while connecting, authenticating or sending closes the
// socket by itself.
struct RedisConnection {
    redisContext* c = nullptr;
    ~RedisConnection() {
        if (c) redisFree(c);
    }
};

struct RedisClient::Pool {
    // Guards idle only. A connection taken out belongs to one caller and needs no lock.
    std::mutex mutex;
    std::vector<std::unique_ptr<RedisConnection>> idle;
};

RedisClient::RedisClient(std::string_view address, std::string password)
    : address_(parseRedisAddress(address)),
      password_(std::move(password)),
      pool_(std::make_unique<Pool>()) {}

// Defined here because Pool is incomplete in the header, and unique_ptr needs the full type to
// delete it.
RedisClient::~RedisClient() = default;

std::unique_ptr<RedisConnection> RedisClient::take() {
    {
        // The inner scope releases the lock before connecting, so one slow connect does not hold
        // up callers who could use an idle connection.
        std::lock_guard lock(pool_->mutex);
        if (!pool_->idle.empty()) {
            auto c = std::move(pool_->idle.back());
            pool_->idle.pop_back();
            return c;
        }
    }
    auto conn = std::make_unique<RedisConnection>();
    conn->c = redisConnectWithTimeout(address_.host.c_str(), address_.port, kTimeout);
    // hiredis reports failure in two ways: a null context when it could not allocate one, or a
    // context with err set and the reason in errstr.
    if (!conn->c || conn->c->err) {
        const std::string why = conn->c ? conn->c->errstr : "out of memory";
        throw RedisUnavailable("cannot reach Redis at " + address_.host + ":" +
                               std::to_string(address_.port) + ": " + why);
    }
    // The timeout given to the connect bounds only the connect; this one bounds the reads and
    // writes that follow.
    redisSetTimeout(conn->c, kTimeout);
    // Redis remembers authentication per connection, so one from the idle list has already passed
    // this step.
    if (!password_.empty()) authenticate(*conn);
    return conn;
}

void RedisClient::authenticate(RedisConnection& conn) const {
    const char* argv[] = {"AUTH", password_.data()};
    const size_t lengths[] = {4, password_.size()};
    auto* reply = static_cast<redisReply*>(redisCommandArgv(conn.c, 2, argv, lengths));
    if (!reply) throw RedisUnavailable(std::string("Redis AUTH failed: ") + conn.c->errstr);
    const bool ok = reply->type == REDIS_REPLY_STATUS;
    // Redis' own words ("WRONGPASS ..."), which never repeat the password.
    const std::string why = reply->type == REDIS_REPLY_ERROR ? reply->str : "";
    // Both ok and why are copied out before this, since the reply's text goes with it.
    freeReplyObject(reply);
    if (!ok) throw RedisRefusedPassword("Redis refused the password: " + why);
}

void RedisClient::giveBack(std::unique_ptr<RedisConnection> c) {
    std::lock_guard lock(pool_->mutex);
    pool_->idle.push_back(std::move(c));
}

RedisReply RedisClient::command(std::initializer_list<std::string_view> args) {
    // The views become owned strings that live until the other overload returns.
    const std::vector<std::string> owned(args.begin(), args.end());
    return command(owned);
}

// argv points into args, which must stay unchanged during the call. Only a command that got no
// reply is tried twice; a throw from take() leaves the loop at once.
RedisReply RedisClient::command(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    // A pooled connection may have died with a Redis restart: one more try on a fresh one.
    for (int attempt = 0;; ++attempt) {
        auto conn = take();
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(conn->c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        // A Redis error also arrives as a reply: the connection is still in step, so it goes back
        // to the pool and the error is returned as a value.
        if (reply) {
            RedisReply out = copy(reply);
            freeReplyObject(reply);
            giveBack(std::move(conn));
            return out;
        }
        // conn is not given back: hiredis cannot reuse a context after an error, and leaving this
        // pass destroys it.
        const std::string why = conn->c->errstr;
        if (attempt == 1) throw RedisUnavailable("Redis command failed: " + why);
    }
}

}  // namespace server
