#pragma once
// Threads for slow work (password hashing) with two queues: a job posted `first` runs before
// every `later` job still waiting, so that a flood of registrations cannot hold up a player's
// login. Jobs of one queue run in the order posted.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkPool {
public:
    enum class Queue { first, later };

    explicit WorkPool(size_t threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void post(Queue queue, std::function<void()> job);
    // Runs what is queued, then ends the threads; later posts are dropped. Idempotent.
    void join();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> first_;
    std::deque<std::function<void()>> later_;
    bool joining_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
