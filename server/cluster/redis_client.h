#pragma once
// Commands to one Redis server through hiredis, from any thread: a small pool of connections,
// each used by one caller at a time, opened again after a failure. Every connect and command is
// bounded (one second), so a Redis that went away slows no request for long; its errors come
// as RedisUnavailable, and the next command tries again.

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

// "redis://HOST:PORT" (the port may be left out); throws std::invalid_argument otherwise.
RedisAddress parseRedisAddress(std::string_view address);

struct RedisConnection;

class RedisClient {
public:
    explicit RedisClient(std::string_view address);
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
    void giveBack(std::unique_ptr<RedisConnection> c);

    RedisAddress address_;
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

}  // namespace server
