// The rewarded-video stand-in driven headless, as a player would watch or skip a video.
#include <gtest/gtest.h>

#include "engine/headless/harness.h"
#include "platform/ads/stand_in_rewarded_video.h"

namespace {

using platform::VideoResult;

// Keeps each callback as text in the order it came, so that a test can compare a whole sequence at
// once. Results are also kept in a list of their own, one for each finish.
struct Heard : platform::RewardedVideoListener {
    std::vector<std::string> events;
    std::vector<VideoResult> results;
    void onVideoReady(const std::string& p) override { events.push_back("ready " + p); }
    void onVideoStart(const std::string& p) override { events.push_back("start " + p); }
    void onVideoError(const std::string&) override { events.push_back("error"); }
    void onVideoFinish(const std::string& p, VideoResult r) override {
        events.push_back("finish " + p);
        results.push_back(r);
    }
};

// The order of the members matters: the video takes the game's engine when it is built, so the
// harness must be declared before it. The listener is added in the constructor's body, when all
// three exist.
struct VideoTest : ::testing::Test {
    engine::Harness game;
    platform::StandInRewardedVideo video{game.engine(), {"freeGolds", "extraPowerBooster"}, 3};
    Heard heard;

    VideoTest() { video.addListener(&heard); }

    void initialised() {
        video.initialize("1000002", false);
        game.runSeconds(1);
        ASSERT_TRUE(video.isReady("freeGolds"));
        // The ready events are dropped so that a test sees only what its own shows cause. Results
        // are left as they are.
        heard.events.clear();
    }
};

TEST_F(VideoTest, ReadyAfterInitialiseAndOnlyWithAGameIdOfSevenDigits) {
    EXPECT_FALSE(video.isReady("freeGolds"));
    video.initialize("12345", false);
    game.runSeconds(1);
    // A refused id gives an error and then a finish with an empty placement, hence the bare
    // "finish " with its trailing space.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"error", "finish "}));
    EXPECT_FALSE(video.isInitialized());

    heard.events.clear();
    video.initialize("1000002", true);
    EXPECT_FALSE(video.isReady("freeGolds"));  // ready comes a moment later, like a network's
    game.runSeconds(1);
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"ready freeGolds", "ready extraPowerBooster"}));
    EXPECT_TRUE(video.testMode());
    EXPECT_EQ(video.gameId(), "1000002");
}

TEST_F(VideoTest, WatchedToTheEndSkippedOrTornDown) {
    initialised();
    video.show("freeGolds");
    EXPECT_EQ(heard.events, std::vector<std::string>{"start freeGolds"});
    game.runSeconds(1);
    EXPECT_TRUE(game.active("rewardedVideoOverlay"));
    EXPECT_FALSE(game.active("rewardedVideoCloseBtn"));  // nothing to close before the end
    // Four seconds have now run since the show: the close button was still hidden after the first
    // of them and must be there now.
    game.runSeconds(3);
    ASSERT_TRUE(game.active("rewardedVideoCloseBtn"));
    ASSERT_TRUE(game.press("rewardedVideoCloseBtn"));
    game.runFrames(2);
    EXPECT_FALSE(game.exists("rewardedVideoOverlay"));
    ASSERT_EQ(heard.results, std::vector<VideoResult>{VideoResult::Finished});

    video.show("extraPowerBooster");
    game.runSeconds(1);
    ASSERT_TRUE(game.press("rewardedVideoSkipBtn"));
    game.runFrames(2);
    ASSERT_EQ(heard.results.back(), VideoResult::Skipped);
    EXPECT_FALSE(video.playing());

    video.show("freeGolds");
    game.runFrames(2);
    game.object("rewardedVideoOverlay")->destroy();  // a scene change under the video
    game.runFrames(2);
    EXPECT_EQ(heard.results.back(), VideoResult::Failed);
    // One result for each of the three shows: finished, skipped and failed.
    EXPECT_EQ(heard.results.size(), 3u);
}

TEST_F(VideoTest, AVideoThatCannotPlayFailsAtOnce) {
    video.show("freeGolds");  // not initialised
    game.runFrames(2);
    EXPECT_EQ(heard.results, std::vector<VideoResult>{VideoResult::Failed});

    initialised();
    video.show("noSuchPlacement");
    video.show("freeGolds");
    video.show("freeGolds");  // one is already playing
    game.runFrames(2);
    // One failure is left from the show before initialising, since initialised() clears only the
    // events. The unknown placement and the second show of a playing video add the other two,
    // while the video that plays has no result yet.
    EXPECT_EQ(heard.results, (std::vector<VideoResult>{VideoResult::Failed, VideoResult::Failed,
                                                       VideoResult::Failed}));
    EXPECT_TRUE(video.playing());
    video.removeListener(&heard);
    // The skip would end the playing video and report a fourth result if the listener were still
    // attached.
    game.press("rewardedVideoSkipBtn");
    game.runFrames(2);
    EXPECT_EQ(heard.results.size(), 3u);  // a removed listener hears nothing more
}

}  // namespace
