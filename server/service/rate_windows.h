#pragma once
// Counts events per key in fixed windows: a key's window opens at its first event and lasts
// `windowMs`; once `limit` events fell in it, the key is full until the window closes. Used
// for failed logins and registrations, keyed by address and by (address, name).
//
// A key is a 64-bit keyed hash (SipHash, with a random key per process) of the parts that
// identify it, so an entry has a fixed size whatever a client sent, and nobody can forge keys
// that collide. The table is bounded: windows that closed are pruned as time passes, and when
// it is full of open ones the older half goes (a client with that many addresses only wins a
// fresh start). Thread-safe.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace server {

class RateWindows {
public:
    RateWindows(int limit, int64_t windowMs, size_t maxKeys);

    // The key of the parts taken together ("a","bc" and "ab","c" differ). The hash key is the
    // same for every RateWindows of the process.
    static uint64_t key(std::initializer_list<std::string_view> parts);

    bool full(uint64_t key, int64_t nowMs);
    // Counts an event; returns true when the key is full after it.
    bool add(uint64_t key, int64_t nowMs);
    void clear(uint64_t key);

    size_t size();
    int limit() const { return limit_; }

private:
    struct Window {
        int64_t startMs = 0;
        int events = 0;
    };
    bool open(const Window& w, int64_t nowMs) const { return nowMs < w.startMs + windowMs_; }
    void makeRoom(int64_t nowMs);

    const int limit_;
    const int64_t windowMs_;
    const size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<uint64_t, Window> windows_;
    int64_t prunedAtMs_ = 0;
};

}  // namespace server
