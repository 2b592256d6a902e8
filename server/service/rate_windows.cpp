/*
 * Counts events per key in time windows that start at a key's first event, and reports when the
 * limit is reached. Callers hash their parts with key(), test with full(), which counts nothing,
 * and record with add(). One mutex guards the map, and add() already holds it when calling
 * makeRoom().
 */
#include "server/service/rate_windows.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace server {
namespace {

struct HashKey {
    unsigned char bytes[crypto_shorthash_KEYBYTES];
    HashKey() { crypto_shorthash_keygen(bytes); }
};

// Random for each process, so hashed keys mean nothing after a restart.
const HashKey& hashKey() {
    static const HashKey key;
    return key;
}

}  // namespace

// The floor of 2 keeps makeRoom() from taking a median of an empty list.
RateWindows::RateWindows(int limit, int64_t windowMs, size_t maxKeys)
    : limit_(limit), windowMs_(windowMs), maxKeys_(std::max<size_t>(2, maxKeys)) {}

uint64_t RateWindows::key(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        // The length prefix keeps ("ab", "c") and ("a", "bc") apart.
        const auto length = static_cast<uint32_t>(part.size());
        joined.append(reinterpret_cast<const char*>(&length), sizeof length);
        joined.append(part);
    }
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, reinterpret_cast<const unsigned char*>(joined.data()), joined.size(),
                     hashKey().bytes);
    uint64_t key = 0;
    std::memcpy(&key, out, sizeof key);
    return key;
}

bool RateWindows::full(uint64_t key, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(key);
    return it != windows_.end() && open(it->second, nowMs) && it->second.events >= limit_;
}

// Counts this event too: with a limit of 3, the third call returns true.
bool RateWindows::add(uint64_t key, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    // Must come before the lookup, since pruning could erase the entry that w refers to.
    if (nowMs - prunedAtMs_ >= windowMs_ || windows_.size() >= maxKeys_) makeRoom(nowMs);
    Window& w = windows_[key];
    if (w.events == 0 || !open(w, nowMs)) w = Window{nowMs, 0};
    ++w.events;
    return w.events >= limit_;
}

void RateWindows::clear(uint64_t key) {
    std::lock_guard lock(mutex_);
    windows_.erase(key);
}

size_t RateWindows::size() {
    std::lock_guard lock(mutex_);
    return windows_.size();
}

void RateWindows::makeRoom(int64_t nowMs) {
    prunedAtMs_ = nowMs;
    std::erase_if(windows_, [&](const auto& entry) { return !open(entry.second, nowMs); });
    if (windows_.size() < maxKeys_) return;
    // Still full of open windows: the older half goes.
    std::vector<int64_t> starts;
    starts.reserve(windows_.size());
    for (const auto& [key, w] : windows_)
        starts.push_back(w.startMs);
    auto middle = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
    std::nth_element(starts.begin(), middle, starts.end());
    const int64_t cut = *middle;
    // Ties with the median go too: starts 10, 20, 30, 40 give cut 30 and leave only 40.
    std::erase_if(windows_, [&](const auto& entry) { return entry.second.startMs <= cut; });
}

}  // namespace server
