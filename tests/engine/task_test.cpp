#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/headless/harness.h"

namespace {

using engine::Harness;
using engine::Task;

// Records when a task resumes after each kind of wait.
class Probe : public engine::Component {
public:
    std::vector<std::string> events;
    std::vector<std::uint64_t> frames;

    Task waitSeconds(double s) {
        events.push_back("begin");
        co_await engine::wait(s);
        note("resumed");
    }
    Task frameSteps(int n) {
        for (int i = 0; i < n; ++i) {
            co_await engine::nextFrame();
            note("step");
        }
    }
    void note(const std::string& what) {
        events.push_back(what);
        frames.push_back(engine().frameCount());
    }
};

TEST(Tasks, RunAtOnceToTheirFirstWaitAndResumeAfterExactlySixtyFramesForOneSecond) {
    Harness game;
    auto& probe = game.engine().createObject("probe").addComponent<Probe>();
    engine::TaskHandle h = probe.startTask(probe.waitSeconds(1.0));
    EXPECT_EQ(probe.events, std::vector<std::string>{"begin"});
    game.runFrames(59);
    EXPECT_EQ(probe.events.size(), 1u);
    EXPECT_FALSE(h.done());
    game.runFrames(1);
    ASSERT_EQ(probe.events.size(), 2u);
    EXPECT_EQ(probe.frames.back(), 60u);
    EXPECT_TRUE(h.done());
}

}  // namespace
