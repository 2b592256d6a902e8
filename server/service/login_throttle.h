#pragma once
// Counts failed logins per user name (case-insensitive, as names are unique regardless of
// case): after five in one minute the name is refused until that minute is over. Kept in
// memory: a restart forgets it, which only shortens a lock-out.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class LoginThrottle {
public:
    LoginThrottle(int limit, int64_t windowMs) : limit_(limit), windowMs_(windowMs) {}

    bool blocked(std::string_view username, int64_t nowMs);
    void failed(std::string_view username, int64_t nowMs);
    void succeeded(std::string_view username);

private:
    struct Window {
        int64_t startMs = 0;
        int failures = 0;
    };
    void prune(int64_t nowMs);

    int limit_;
    int64_t windowMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace server
