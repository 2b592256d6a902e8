// The service starters against the desktop stand-ins: what they log, that no key's value is
// ever logged, that start-up happens once per run (and after a login), and resumes.

#include <gtest/gtest.h>

#include <string>

#include "engine/headless/harness.h"
#include "engine/scene_manager.h"
#include "game/services/service_starters.h"
#include "game/state/config/config.h"
#include "game/state/local_state/player_game_data.h"
#include "platform/services/stand_in_services.h"

namespace game {
namespace {

// Checks which outside services start when a scene opens, by counting the lines they leave in the
// engine's log. Each test installs keys through Config, sets PlayerGameData::IsFirstTime, opens
// the ServiceStart scene and runs a few frames before it counts. The keys and the flag must be in
// place before the open. Config, the service table and the flag are shared by the whole process,
// so the fixture resets them after each test. The last test needs no engine and checks the key and
// id shapes directly.
const std::string kDevKey = "Ab3dE5gH7jK9mN1pQ3sT5v";                           // 22
// Holds both '-' and '_', so a check that took only letters and digits would refuse it: 40 + 2 +
// 44 = 86 characters.
const std::string kAdKey = std::string(40, 'x') + "-_" + std::string(44, '7');  // 86

class ServiceStart : public ::testing::Test {
protected:
    ServiceStart()
        : game_({.setup =
                     [](engine::Engine& e) {
                         registerServiceStarters(e);
                         platform::installStandInServices(e.poster());
                         e.scenes().registerScene("ServiceStart");
                     },
                 .extraContent = {QUORVI_TEST_CONTENT_DIR}}) {}
    // These three are process-wide and outlive game_; without the reset, the next test would begin
    // with this one's keys, services and flag.
    ~ServiceStart() override {
        Config::install(Config{});
        platform::OutsideServices::current() = {};
        PlayerGameData::IsFirstTime() = true;
    }
    // Call before open(): the tests expect the keys that are installed when the scene opens to
    // decide what starts.
    void withKeys(std::string devKey, std::string adKey) {
        Config c;
        c.attributionDevKey = std::move(devKey);
        c.adNetworkKey = std::move(adKey);
        Config::install(c);
    }
    // Counts lines, not occurrences: a line that holds the fragment twice still adds one.
    std::size_t lines(std::string_view fragment) {
        std::size_t n = 0;
        for (const auto& line : game_.log().lines())
            if (line.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
    bool anyLineHolds(const std::string& secret) { return lines(secret) > 0; }

    engine::Harness game_;
};

TEST_F(ServiceStart, FirstOpenStartsEveryServiceAndLogsKeysOnlyByLength) {
    withKeys(kDevKey, kAdKey);
    PlayerGameData::IsFirstTime() = true;
    ASSERT_TRUE(game_.open("ServiceStart"));
    game_.runFrames(2);  // the social network completes its initialisation a frame later
    EXPECT_EQ(lines("social network: initialised"), 1u);
    EXPECT_EQ(lines("social network: activation reported"), 1u);
    EXPECT_EQ(lines("attribution: developer key set (22 characters)"), 1u);
    EXPECT_EQ(lines("attribution: application id org.quorvi.game"), 1u);
    EXPECT_EQ(lines("attribution: initialised"), 1u);
    EXPECT_EQ(lines("ad network: key set (86 characters)"), 1u);
    EXPECT_EQ(lines("ad network: initialised"), 1u);
    EXPECT_EQ(lines("user reporting: initialised"), 1u);
    EXPECT_FALSE(anyLineHolds(kDevKey));
    EXPECT_FALSE(anyLineHolds(kAdKey));
    // A log that cut the key short would pass the check above, so its first 20 characters are
    // looked for as well.
    EXPECT_FALSE(anyLineHolds(kAdKey.substr(0, 20)));
    EXPECT_EQ(game_.log().count(engine::LogLevel::Warning), 0u);
}

TEST_F(ServiceStart, ReopeningAfterStartUpStartsOnlyWhatRunsOnEveryOpen) {
    withKeys(kDevKey, kAdKey);
    ASSERT_TRUE(game_.open("ServiceStart"));
    game_.runFrames(2);
    PlayerGameData::IsFirstTime() = false;  // start-up has run
    // From here the counts cover the second open alone.
    game_.log().clear();
    ASSERT_TRUE(game_.open("ServiceStart"));
    game_.runFrames(2);
    EXPECT_EQ(lines("social network"), 0u);
    EXPECT_EQ(lines("ad network"), 0u);
    EXPECT_EQ(lines("attribution: initialised"), 1u);
    EXPECT_EQ(lines("user reporting"), 0u);  // the client exists already

    // After a new login the once-per-run services report again; the network is initialised.
    PlayerGameData::IsFirstTime() = true;
    // The log is not cleared before this third open. The second one left no social or ad network
    // lines, so each count of 1 below belongs to this open.
    ASSERT_TRUE(game_.open("ServiceStart"));
    game_.runFrames(2);
    EXPECT_EQ(lines("social network: initialised"), 0u);
    EXPECT_EQ(lines("social network: activation reported"), 1u);
    EXPECT_EQ(lines("ad network: initialised"), 1u);
}

TEST_F(ServiceStart, PausingReportsNothingAndEachResumeOneActivationOnAnyScreen) {
    withKeys(kDevKey, kAdKey);
    ASSERT_TRUE(game_.open("ServiceStart"));
    game_.runFrames(2);
    PlayerGameData::IsFirstTime() = false;
    ASSERT_TRUE(game_.open("ServiceStart"));  // a second copy of the reporter must not appear
    game_.runFrames(1);
    game_.log().clear();
    game_.nextInput().appPaused = true;
    game_.runFrames(1);
    EXPECT_EQ(lines("social network"), 0u);
    // Still the same log as for the pause, so the 1 below is the total for pause and resume
    // together. Two reporters, one from each open, would make it 2.
    game_.nextInput().appResumed = true;
    game_.runFrames(1);
    EXPECT_EQ(lines("social network: activation reported"), 1u);
}

TEST_F(ServiceStart, AnEmptyOrMalformedKeyLogsOneWarningAndStartsNothing) {
    struct Case {
        std::string devKey, adKey;
    };
    // Three ways to be wrong: empty; wrong length (21 and 87 characters); right length (22 and 86)
    // with a character that is not allowed. All run in one engine, so changed keys are expected to
    // warn anew.
    for (const Case& c : {Case{"", ""}, Case{kDevKey.substr(1), kAdKey + "x"},
                          Case{kDevKey.substr(1) + "!", kAdKey.substr(1) + "?"}}) {
        withKeys(c.devKey, c.adKey);
        PlayerGameData::IsFirstTime() = true;
        game_.log().clear();
        ASSERT_TRUE(game_.open("ServiceStart"));
        game_.runFrames(2);
        EXPECT_EQ(lines("attribution not started"), 1u) << c.devKey;
        EXPECT_EQ(lines("ad network not started"), 1u) << c.adKey;
        // The colon matters: the "not started" warnings lack it, so this counts only lines from a
        // service that did start.
        EXPECT_EQ(lines("attribution: "), 0u);
        EXPECT_EQ(lines("ad network: "), 0u);
        EXPECT_EQ(game_.log().count(engine::LogLevel::Warning), 2u);
        // An empty string is found in every line, so the check would fail for the empty keys.
        if (!c.devKey.empty()) {
            EXPECT_FALSE(anyLineHolds(c.devKey));
        }
        if (!c.adKey.empty()) {
            EXPECT_FALSE(anyLineHolds(c.adKey));
        }
    }
}

// The screens that carry the starters open again and again in a run; the settings stay as they
// are, and so does the one warning about each.
TEST_F(ServiceStart, AMissingKeyIsWarnedAboutOncePerRun) {
    withKeys("", "");
    for (int visit = 0; visit < 3; ++visit) {
        // Raised before each visit, so a lowered flag cannot be why the later visits stay silent.
        // The log is never cleared: the 1 below is the total of three visits.
        PlayerGameData::IsFirstTime() = true;
        ASSERT_TRUE(game_.open("ServiceStart"));
        game_.runFrames(2);
    }
    EXPECT_EQ(lines("attribution not started"), 1u);
    EXPECT_EQ(lines("ad network not started"), 1u);
}

TEST(ServiceSettings, TheShapesOfKeysAndApplicationIds) {
    EXPECT_TRUE(isAttributionDevKey(kDevKey));
    EXPECT_FALSE(isAttributionDevKey(kDevKey + "a"));
    // 21 + 1 characters: the length is right, but '-' is refused here although the ad network key
    // may hold it.
    EXPECT_FALSE(isAttributionDevKey(kDevKey.substr(0, 21) + "-"));
    EXPECT_TRUE(isAdNetworkKey(kAdKey));
    EXPECT_FALSE(isAdNetworkKey(kAdKey.substr(1) + " "));
    for (const char* id : {"org.quorvi.game", "com.example_co.app2"})
        EXPECT_TRUE(isApplicationId(id));
    // In turn: empty, a single part, an empty part in the middle, at the start and at the end, and
    // a space inside a part.
    for (const char* id : {"", "quorvi", "org..game", ".org.game", "org.game.", "org.qu orvi"})
        EXPECT_FALSE(isApplicationId(id)) << id;
}

}  // namespace
}  // namespace game
