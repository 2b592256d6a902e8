/*
 * Worker threads share two queues under one mutex, sleep until a job or join() wakes them, and
 * drain both queues before they end.
 */
#include "server/http/work_pool.h"

namespace server {

WorkPool::WorkPool(size_t threads) {
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i)
        threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() {
    join();
}

void WorkPool::post(Queue queue, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // The job is dropped silently; the caller is not told.
        if (joining_) return;
        (queue == Queue::first ? first_ : later_).push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkPool::join() {
    {
        std::lock_guard lock(mutex_);
        if (joining_ && threads_.empty()) return;
        joining_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // `joining_` alone also ends the wait, so an idle thread can see that both queues are
            // empty and return.
            wake_.wait(lock, [this] { return joining_ || !first_.empty() || !later_.empty(); });
            auto& queue = !first_.empty() ? first_ : later_;
            if (queue.empty()) return;  // joining, and nothing left
            job = std::move(queue.front());
            queue.pop_front();
        }
        // Runs unlocked, so other threads can take jobs and this one may post; an exception
        // escaping it would terminate the process.
        job();
    }
}

}  // namespace server
