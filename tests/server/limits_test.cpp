// The building blocks of the server's limits on their own: the bounded counters behind the
// login and registration limits, and the slow-work pool that puts logins first.

#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/http/work_pool.h"
#include "server/service/rate_windows.h"

namespace server {
namespace {

TEST(RateWindows, FillsOpensAgainAndKeysByEveryPart) {
    ASSERT_GE(sodium_init(), 0);
    RateWindows windows(3, 1000, 100);
    const uint64_t k = RateWindows::key({"10.0.0.1", "bob"});
    EXPECT_NE(k, RateWindows::key({"10.0.0.1b", "ob"}));
    EXPECT_NE(k, RateWindows::key({"10.0.0.1"}));
    EXPECT_EQ(k, RateWindows::key({"10.0.0.1", "bob"}));

    EXPECT_FALSE(windows.add(k, 0));
    EXPECT_FALSE(windows.add(k, 10));
    EXPECT_FALSE(windows.full(k, 20));
    EXPECT_TRUE(windows.add(k, 30));
    EXPECT_TRUE(windows.full(k, 999));
    // The window opened at the first event and closes a second later.
    EXPECT_FALSE(windows.full(k, 1000));
    EXPECT_FALSE(windows.add(k, 1000));
    windows.add(k, 1001);
    windows.add(k, 1002);
    EXPECT_TRUE(windows.full(k, 1003));
    windows.clear(k);
    EXPECT_FALSE(windows.full(k, 1003));
}

// However many keys a flood brings, the table stays within its bound, and closed windows go
// as time passes.
TEST(RateWindows, StaysBoundedAndPrunesInTime) {
    ASSERT_GE(sodium_init(), 0);
    RateWindows windows(5, 60000, 1000);
    for (int i = 0; i < 30000; ++i)
        windows.add(RateWindows::key({"10.0.0.1", std::to_string(i)}), i);
    EXPECT_LE(windows.size(), 1000u);
    // The newest keys are the ones kept.
    const uint64_t newest = RateWindows::key({"10.0.0.1", "29999"});
    for (int i = 0; i < 4; ++i)
        windows.add(newest, 30000);
    EXPECT_TRUE(windows.full(newest, 30001));

    windows.add(RateWindows::key({"late"}), 200000);
    EXPECT_EQ(windows.size(), 1u);
}

TEST(WorkPool, FirstJobsOvertakeLaterOnesStillWaiting) {
    WorkPool pool(1);
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    bool blocking = false;
    std::vector<std::string> order;
    pool.post(WorkPool::Queue::later, [&] {
        std::unique_lock lock(mutex);
        blocking = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocking; });
    }
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    pool.post(WorkPool::Queue::later, record("register 1"));
    pool.post(WorkPool::Queue::later, record("register 2"));
    pool.post(WorkPool::Queue::first, record("login 1"));
    pool.post(WorkPool::Queue::first, record("login 2"));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    pool.join();  // runs what is queued
    EXPECT_EQ(order, (std::vector<std::string>{"login 1", "login 2", "register 1", "register 2"}));
}

}  // namespace
}  // namespace server
