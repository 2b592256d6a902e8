#pragma once
// Commands to one Redis server through hiredis, from any thread: a small pool of connections,
// each used by one caller at a time, opened again after a failure. Every connect and command is
// bounded (one second), so a Redis that went away slows no request for long; its errors come
// as RedisUnavailable, and the next command tries again. With a password, each connection
// authenticates (AUTH) before its first command; the password never reaches a message.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class RedisUnavailable : public std::runtime_error {
public:
    explicit RedisUnavailable(const std::string& what) : std::runtime_error(what) {}
};

// Redis answered but would not take this node's password (wrong, or none given while Redis
// asks for one): a setting to mend, not an outage to wait out.
class RedisRefusedPassword : public RedisUnavailable {
public:
    explicit RedisRefusedPassword(const std::string& what) : RedisUnavailable(what) {}
};

// A reply as a value: hiredis' reply tree copied out.
struct RedisReply {
    enum class Type { nil, integer, text, status, error, array };
    Type type = Type::nil;
    long long integer = 0;
    std::string text;  // a string, a status or an error
    std::vector<RedisReply> elements;
};

struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
};

// "redis://HOST:PORT" (the port may be left out); throws std::invalid_argument otherwise,
// also for an address with credentials in it (they belong in a file or the environment).
RedisAddress parseRedisAddress(std::string_view address);

// The password a node gives Redis: the first line of `file` when one is named (throws
// std::runtime_error when it cannot be read or is empty), else $QUORVI_REDIS_PASSWORD, else
// none. Never taken from the command line, where every user of the machine could read it.
std::string redisPassword(const std::string& file);

struct RedisConnection;

class RedisClient {
public:
    // `password` empty: a Redis without requirepass.
    explicit RedisClient(std::string_view address, std::string password = {});
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // One command, its arguments sent as they are (binary-safe). A Redis error reply is
    // returned as Type::error; an unreachable server throws RedisUnavailable.
    RedisReply command(std::initializer_list<std::string_view> args);
    RedisReply command(const std::vector<std::string>& args);

    const RedisAddress& address() const { return address_; }

private:
    std::unique_ptr<RedisConnection> take();
    void authenticate(RedisConnection& conn) const;
    void giveBack(std::unique_ptr<RedisConnection> c);

    RedisAddress address_;
    std::string password_;
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

}  // namespace server
