/*
 * Collects closures under a lock and runs them in batches.
 */
#include "engine/main_thread_queue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
}

void MainThreadQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        // Swapping lets the closures run unlocked, so one that posts does not deadlock.
        running_.swap(pending_);
    }
    for (auto& fn : running_)
        fn();
    running_.clear();
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace engine
