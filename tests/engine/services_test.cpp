// The engine's small services: random numbers, the main-thread queue, the log capture and
// content look-up.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/content_paths.h"
#include "engine/headless/harness.h"
#include "engine/log.h"
#include "engine/random.h"
#include "temp_content.h"

namespace {

TEST(Random, SeedsRepeatAndRangesKeepTheirBounds) {
    engine::Random a(42), b(42);
    // Two generators with the same seed must agree on each draw, not just on the first.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));

    engine::Random r(7);
    bool sawMin = false, sawMax = false;
    // With only five possible values, 2000 draws make it practically certain that both ends turn
    // up, and the fixed seed makes the outcome the same on each run.
    for (int i = 0; i < 2000; ++i) {
        // The integer range leaves out its upper end: range(0, 5) and rangeInclusive(0, 4) cover
        // the same values, 0 to 4. The float version may return its upper end.
        int ex = r.range(0, 5);
        EXPECT_GE(ex, 0);
        EXPECT_LT(ex, 5);
        int in = r.rangeInclusive(0, 4);
        sawMin |= in == 0;
        sawMax |= in == 4;
        float f = r.range(0.0f, 0.5f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 0.5f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    // Empty ranges give their lower end rather than failing.
    EXPECT_EQ(r.range(3, 3), 3);
    EXPECT_EQ(r.rangeInclusive(5, 4), 5);
    EXPECT_EQ(r.range(2.0f, 1.0f), 2.0f);

    // The harness seed reaches the engine's own generator. The range is wide so that different
    // seeds would hardly match by chance.
    engine::Harness one({.seed = 9}), two({.seed = 9});
    EXPECT_EQ(one.engine().random().range(0, 1 << 30), two.engine().random().range(0, 1 << 30));
}

TEST(MainThread, PostsFromWorkersRunNextFrameInOrderAndPostersOutliveTheEngine) {
    // Both outlive the engine below: the poster is called after it has gone, and the queued
    // functions write to the vector.
    engine::Poster poster;
    std::vector<int> seen;
    {
        engine::Harness game;
        poster = game.engine().poster();
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&poster, &seen, t] {
                // The number holds both worker and position: post 37 of worker 2 is 2037, and 2037
                // / 1000 gives back 2. The vector needs no lock, because the workers only queue
                // functions and the frame runs them on the main thread.
                for (int i = 0; i < 100; ++i)
                    poster([&seen, t, i] { seen.push_back(t * 1000 + i); });
            });
        // Waiting for the workers puts all 400 posts in the queue before the one below, which is
        // why -1 comes last.
        for (auto& w : workers)
            w.join();
        EXPECT_TRUE(seen.empty()) << "nothing runs off the frame";
        // A completion that posts again waits for the next frame.
        game.engine().post([&] {
            seen.push_back(-1);
            game.engine().post([&] { seen.push_back(-2); });
        });
        game.runFrames(1);
        ASSERT_EQ(seen.size(), 401u);
        EXPECT_EQ(seen.back(), -1);
        for (int t = 0; t < 4; ++t) {
            // Order is promised only within one worker, since the four may interleave. Starting at
            // -1 lets worker 0's first value, 0, pass.
            int last = -1;
            for (int v : seen)
                if (v >= 0 && v / 1000 == t) {
                    EXPECT_GT(v, last);
                    last = v;
                }
        }
        game.runFrames(1);
        EXPECT_EQ(seen.back(), -2);
    }
    poster([] { FAIL() << "must not run"; });  // harmless once the engine is gone
}

TEST(Log, CapturesSeeLinesWhileTheyLive) {
    engine::LogCapture outer;
    {
        engine::LogCapture inner;
        engine::logInfo("hello");
        engine::logWarning("careful");
        EXPECT_TRUE(inner.contains("hello"));
        EXPECT_TRUE(inner.contains(engine::LogLevel::Warning, "careful"));
        EXPECT_FALSE(inner.contains(engine::LogLevel::Error, "careful"));
    }
    engine::logError("after");
    // "hello" was logged while the inner capture was alive, so captures nest and the outer one
    // sees those lines as well.
    EXPECT_EQ(outer.count(engine::LogLevel::Info), 1u);
    EXPECT_EQ(outer.count(engine::LogLevel::Error), 1u);
    EXPECT_EQ(outer.lines().back().text, "after");
}

TEST(ContentPaths, FirstDirectoryWinsAndNamesStayInside) {
    enginetest::TempContent first, second;
    first.write("scenes/A.json", "first");
    second.write("scenes/A.json", "second");
    second.write("scenes/B.json", "only second");
    std::filesystem::create_directories(first.root() / "inner");
    // The inner directory is empty, so the search has to go past it to reach the second root. The
    // directory added in front afterwards is searched before both.
    engine::ContentPaths paths({first.root() / "inner", second.root()});
    paths.addFront(first.root());
    EXPECT_EQ(paths.readText("scenes/A.json"), "first");
    EXPECT_EQ(paths.readText("scenes/B.json"), "only second");
    EXPECT_FALSE(paths.readText("scenes/C.json"));
    // The second name starts in a directory that exists and then climbs out of the root, so
    // checking only how a name begins would not catch it.
    for (std::string bad : {"../x", "inner/../../etc/passwd", "/etc/passwd", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(paths.find(bad));
    }
    EXPECT_FALSE(paths.find("scenes")) << "directories are not files";
}

}  // namespace
