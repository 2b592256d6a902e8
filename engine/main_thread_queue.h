// Completions posted by worker threads (HTTP replies, room client events), delivered on the
// main thread once per frame in the order they were posted.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// What platform code receives to reach the main thread: it does not include engine/.
using Poster = std::function<void(std::function<void()>)>;

class MainThreadQueue {
public:
    // Safe from any thread.
    void post(std::function<void()> fn);
    // Runs what was posted before this call; closures posted while it runs wait for the next
    // drain, so a closure that posts again cannot hold the frame forever. Main thread only.
    void drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace engine
