/*
 * Keeps a fixed window of failures per lower-cased name, under one mutex: failed opens the window
 * and counts in it, blocked only reads it, succeeded drops it. All three fold the name the same
 * way, so they meet in one entry.
 */
#include "server/service/login_throttle.h"

#include <cctype>

namespace server {
namespace {

std::string fold(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool LoginThrottle::blocked(std::string_view username, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(fold(username));
    if (it == windows_.end()) return false;
    return it->second.failures >= limit_ && nowMs < it->second.startMs + windowMs_;
}

void LoginThrottle::failed(std::string_view username, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (windows_.size() > 10000) prune(nowMs);
    Window& w = windows_[fold(username)];
    // A new entry has zero failures and starts its window here. With a 60000 ms window begun at
    // 1000, a failure at 61000 starts afresh.
    if (w.failures == 0 || nowMs >= w.startMs + windowMs_) {
        w.startMs = nowMs;
        w.failures = 0;
    }
    ++w.failures;
}

void LoginThrottle::succeeded(std::string_view username) {
    std::lock_guard lock(mutex_);
    windows_.erase(fold(username));
}

void LoginThrottle::prune(int64_t nowMs) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (nowMs >= it->second.startMs + windowMs_) {
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
