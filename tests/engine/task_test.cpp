// Timer task semantics that the game's clocks, timers and load tasks rely on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/headless/harness.h"

namespace {

using engine::Harness;
using engine::Task;
using engine::TaskHandle;

// Writes what happens, with the frame it happened in, into a shared trace.
struct Trace {
    // Each line has the form "frame:what", such as "30:inner ends", so one comparison checks both
    // the order and the timing.
    std::vector<std::string> lines;
    void add(engine::Engine& e, const std::string& what) {
        lines.push_back(std::to_string(e.frameCount()) + ":" + what);
    }
};

class Probe : public engine::Component {
public:
    // Not owned, and null until makeProbe sets it. The update method uses it without a check, so
    // logUpdates may be switched on only after that; onDestroy does check.
    Trace* trace = nullptr;
    bool logUpdates = false;
    void update() override {
        if (logUpdates) trace->add(engine(), "update " + gameObject().name());
    }
    void onDestroy() override {
        if (trace) trace->add(engine(), "destroyed " + gameObject().name());
    }
};

engine::Engine& E(Harness& h) {
    return h.engine();
}

Probe& makeProbe(Harness& game, Trace& trace, const std::string& name = "probe") {
    auto& p = E(game).createObject(name).addComponent<Probe>();
    p.trace = &trace;
    return p;
}

struct WaitCase {
    const char* name;
    // A function, not a ready awaiter, so that the wait is created when the task starts, after the
    // start frames have run, and not when the list of cases is built.
    std::function<engine::WaitAwaiter()> awaiter;
    int startFrames;  // frames run before the task starts
    int resumeFrame;  // frame count at which it must resume
};

class WaitTiming : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTiming, ResumesInTheFirstFrameItMayAndNotBefore) {
    const WaitCase& c = GetParam();
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& probe = makeProbe(game, trace);
    game.runFrames(c.startFrames);
    // The awaiter is passed by value, so it lives in the coroutine's frame for as long as the task
    // is suspended on it.
    auto body = [](Probe* p, engine::WaitAwaiter w) -> Task {
        p->trace->add(p->engine(), "before");
        co_await w;
        p->trace->add(p->engine(), "after");
    };
    TaskHandle h = probe.startTask(body(&probe, c.awaiter()));
    // It runs at once, up to its first wait.
    ASSERT_EQ(trace.lines, std::vector<std::string>{std::to_string(c.startFrames) + ":before"});
    // Stops one frame short of the due one: for a wait from 0 to 60 it runs 59 frames, and the
    // single frame below must resume the task. When the task is due in the very next frame, this
    // runs none.
    game.runFrames(c.resumeFrame - c.startFrames - 1);
    EXPECT_EQ(trace.lines.size(), 1u) << "resumed too early";
    EXPECT_FALSE(h.done());
    game.runFrames(1);
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[1], std::to_string(c.resumeFrame) + ":after");
    EXPECT_TRUE(h.done());
}

// At 60 frames a second, 0.01 s is 0.6 of a frame and rounds up to 1, while a little over 1/60 s
// needs 2. A wait of zero still gives up the current frame. The run from 1000 to 1060 checks that
// a late start does not shift the due frame.
INSTANTIATE_TEST_SUITE_P(
    Tasks, WaitTiming,
    ::testing::Values(
        WaitCase{"OneSecondIsSixtyFrames", [] { return engine::wait(1.0); }, 0, 60},
        WaitCase{"OneSecondLateInTheRun", [] { return engine::wait(1.0); }, 1000, 1060},
        WaitCase{"ThirtySeconds", [] { return engine::wait(30.0); }, 0, 1800},
        WaitCase{"PartFrameRoundsUp", [] { return engine::wait(0.01); }, 0, 1},
        WaitCase{"JustOverOneFrame", [] { return engine::wait(1.0 / 60.0 + 1e-4); }, 0, 2},
        WaitCase{"ZeroIsTheNextFrame", [] { return engine::wait(0); }, 5, 6},
        WaitCase{"NextFrame", [] { return engine::nextFrame(); }, 3, 4},
        WaitCase{"EndOfFrameOutsideAFrame", [] { return engine::endOfFrame(); }, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tasks, PerFrameStepsRunBeforeDueTasksAndTasksResumeInStartOrder) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& a = makeProbe(game, trace, "a");
    Probe& b = makeProbe(game, trace, "b");
    a.logUpdates = b.logUpdates = true;
    // The name is taken by value because the task reads it frames later, when the string made for
    // the call has gone.
    auto body = [](Probe* p, std::string name) -> Task {
        co_await engine::nextFrame();
        p->trace->add(p->engine(), "task " + name);
        co_await engine::endOfFrame();
        p->trace->add(p->engine(), "end " + name);
    };
    // Started in the reverse of scene order: tasks keep their own (start) order.
    b.startTask(body(&b, "first"));
    a.startTask(body(&a, "second"));
    // The second frame shows updates only, as both tasks finished at the end of the first.
    game.runFrames(2);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"1:update a", "1:update b", "1:task first",
                                                     "1:task second", "1:end first", "1:end second",
                                                     "2:update a", "2:update b"}));
}

TEST(Tasks, StoppingIsSafeAtAnyTime) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    auto ticker = [](Probe* probe) -> Task {
        for (;;) {
            co_await engine::wait(0.5);
            probe->trace->add(probe->engine(), "tick");
        }
    };
    TaskHandle h = p.startTask(ticker(&p));
    // Ticks are due every 30 frames, so 60 frames give two.
    game.runSeconds(1.0);
    EXPECT_EQ(trace.lines.size(), 2u);
    h.stop();
    // A stopped task counts as done too; stopped() is what tells it from one that ran to its end.
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(h.stopped());
    game.runSeconds(2.0);
    EXPECT_EQ(trace.lines.size(), 2u);
    h.stop();  // again: nothing happens

    // A handle that never had a task reports done and accepts stop, so callers need no check for
    // an empty one.
    TaskHandle none;
    none.stop();
    EXPECT_TRUE(none.done());

    auto quick = [](Probe* probe) -> Task {
        probe->trace->add(probe->engine(), "quick");
        co_return;
    };
    // With no wait in its body, the task runs to its end inside startTask. A later stop does not
    // change how it ended.
    TaskHandle finished = p.startTask(quick(&p));
    EXPECT_TRUE(finished.done());
    EXPECT_FALSE(finished.stopped());
    finished.stop();
    EXPECT_FALSE(finished.stopped());
}

TEST(Tasks, ATaskThatStopsItselfEndsAtItsNextWait) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    // Declared first and passed by address, because the handle exists only once startTask has
    // returned. The first wait in the body matters: without it, the task would call stop on a
    // handle that is still empty.
    TaskHandle self;
    auto body = [](Probe* probe, TaskHandle* me) -> Task {
        co_await engine::nextFrame();
        // Stopping from inside does not cut the body short. It runs on to the next wait and is
        // never resumed from there.
        me->stop();
        probe->trace->add(probe->engine(), "after stop");
        co_await engine::nextFrame();
        probe->trace->add(probe->engine(), "never");
    };
    self = p.startTask(body(&p, &self));
    game.runFrames(3);
    EXPECT_EQ(trace.lines, std::vector<std::string>{"1:after stop"});
    EXPECT_TRUE(self.done());
}

TEST(Tasks, StopWithTheirComponent) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    auto ticker = [](Probe* probe) -> Task {
        for (;;) {
            co_await engine::nextFrame();
            probe->trace->add(probe->engine(), "tick");
        }
    };
    TaskHandle h = p.startTask(ticker(&p));
    // Started on the engine, so it has no component to reach things through and gets the trace and
    // engine as arguments.
    TaskHandle free = E(game).startTask([](Trace* t, engine::Engine* e) -> Task {
        for (;;) {
            co_await engine::nextFrame();
            t->add(*e, "free");
        }
    }(&trace, &E(game)));
    game.runFrames(2);
    p.gameObject().destroy();
    // The handle reports done straight after destroy, before another frame has run.
    EXPECT_TRUE(h.done());
    game.runFrames(2);
    std::vector<std::string> ticks;
    // The trace also holds the lines of the free task and of the destroyed probe, so only the
    // ticks are picked out.
    for (auto& l : trace.lines)
        if (l.find("tick") != std::string::npos) ticks.push_back(l);
    EXPECT_EQ(ticks, (std::vector<std::string>{"1:tick", "2:tick"}));
    EXPECT_FALSE(free.done()) << "a task of the engine is not tied to any component";
    free.stop();
}

TEST(Tasks, AComponentMayDestroyItsOwnObjectFromItsTask) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    auto body = [](Probe* probe) -> Task {
        co_await engine::wait(0.1);
        // Removes the component whose task is running. The body still reaches its next wait, but
        // must not use the probe after that, and it is never resumed. The 0.1 s wait is 6 frames,
        // hence "6:destroyed probe".
        probe->gameObject().destroy();
        co_await engine::nextFrame();
        probe->trace->add(probe->engine(), "never");
    };
    TaskHandle h = p.startTask(body(&p));
    game.runSeconds(1);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(trace.lines, std::vector<std::string>{"6:destroyed probe"});
    EXPECT_EQ(E(game).find("probe"), nullptr);
}

TEST(Tasks, AwaitingAnotherTaskRunsItAsASubStep) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    auto inner = [](Probe* probe) -> Task {
        probe->trace->add(probe->engine(), "inner begins");
        co_await engine::wait(0.5);
        probe->trace->add(probe->engine(), "inner ends");
    };
    // The captured inner lambda lives in this lambda object, not in the coroutine's frame, and is
    // used again after the first wait. The variable must therefore stay alive as long as the task;
    // passing a temporary here would leave the second call reading a dead object.
    auto outer = [inner](Probe* probe) -> Task {
        co_await inner(probe);
        probe->trace->add(probe->engine(), "outer goes on");
        co_await inner(probe);
    };
    TaskHandle h = p.startTask(outer(&p));
    game.runSeconds(0.5);
    // The inner task's end, the outer one's next step and the second inner start all fall in frame
    // 30, so awaiting a task costs no extra frame.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"0:inner begins", "30:inner ends",
                                                     "30:outer goes on", "30:inner begins"}));
    h.stop();  // frees both frames
    game.runSeconds(1);
    // Stopping the outer task also ended the inner one it was waiting for, which would otherwise
    // have added a fifth line in frame 60.
    EXPECT_EQ(trace.lines.size(), 4u);
}

TEST(Tasks, WaitUntilChecksOncePerFrame) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    int checks = 0;
    bool ready = false;
    TaskHandle h = p.startTask([](Probe* probe, int* n, bool* flag) -> Task {
        co_await engine::waitUntil([n, flag] {
            ++*n;
            return *flag;
        });
        probe->trace->add(probe->engine(), "ready");
    }(&p, &checks, &ready));
    game.runFrames(3);
    // Three frames give three checks, so the condition is not tested when the wait begins, only in
    // the frames that follow.
    EXPECT_EQ(checks, 3);
    ready = true;
    game.runFrames(1);
    EXPECT_EQ(trace.lines, std::vector<std::string>{"4:ready"});
}

TEST(Tasks, AThrowingTaskIsLoggedAndEndsWithoutTakingTheFrameDown) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    // Throws after a wait, so the exception comes up inside runFrames and not in the startTask
    // call.
    TaskHandle h = p.startTask([]() -> Task {
        co_await engine::nextFrame();
        throw std::runtime_error("boom");
    }());
    // The second frame shows that the engine keeps running after the throw in the first.
    game.runFrames(2);
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(game.log().contains(engine::LogLevel::Error, "boom"));
}

TEST(Tasks, AudioPauseDoesNotStopGameTime) {
    Trace trace;  // outlives the engine: components write to it when destroyed
    Harness game;
    Probe& p = makeProbe(game, trace);
    // Paused before the task starts, so the whole wait falls within the pause and must still be
    // over after 60 frames.
    E(game).setAudioPaused(true);
    TaskHandle h = p.startTask([]() -> Task { co_await engine::wait(1.0); }());
    game.runSeconds(1);
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(E(game).audioPaused());
}

}  // namespace
