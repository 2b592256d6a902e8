// Animator: flags choose states through transitions, play() by name, keyed tracks on the
// object and its children, key-frame events calling named operations, sets that are missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation_set.h"
#include "engine/animator.h"
#include "engine/canvas_group.h"
#include "engine/headless/harness.h"
#include "engine/sprite_renderer.h"
#include "temp_content.h"

namespace {

using engine::Animator;
using engine::Harness;

const char* kHero = R"({
  "defaultState": "intro",
  "states": {
    "intro": { "duration": 1.0,
      "tracks": [ { "target": "Body", "property": "position", "keys": [ { "t": 0, "v": [0, 0] }, { "t": 1, "v": [2, 4] } ] },
                  { "target": "Body", "property": "alpha", "keys": [ { "t": 0, "v": 0 }, { "t": 0.5, "v": 1 } ] } ],
      "events": [ { "t": 0, "operation": "introBegins" }, { "t": 0.5, "operation": "showRope", "target": "Body" },
                  { "t": 1.0, "operation": "StartTheGame" } ] },
    "idle": { "duration": 0.5, "loop": true,
      "tracks": [ { "property": "rotation", "keys": [ { "t": 0, "v": 0 }, { "t": 0.5, "v": 10 } ] } ],
      "events": [ { "t": 0.25, "operation": "tick" } ] },
    "pulling": { "duration": 0.4, "loop": true,
      "tracks": [ { "target": "Body", "property": "sprite", "keys": [ { "t": 0, "v": "pull1" }, { "t": 0.2, "v": "pull2" } ] } ] },
    "happy": { "duration": 1.0, "loop": true },
    "alert": { "duration": 0.3 }
  },
  "transitions": [
    { "from": "intro", "to": "idle", "afterEnd": true },
    { "to": "happy", "when": { "isHappy": true } },
    { "to": "pulling", "when": { "isPulling": true, "isHappy": false } },
    { "from": "happy", "to": "idle", "when": { "isHappy": false } },
    { "from": "pulling", "to": "idle", "when": { "isPulling": false } }
  ]
})";

// Counts the operations that timelines call on it.
class Listener : public engine::Component {
public:
    std::vector<std::string>* calls = nullptr;
    void awake() override {
        // `op` is captured by value. It points at a string literal, which lives as long as the
        // program, so the stored operation can still use it after the loop has ended.
        for (const char* op : {"introBegins", "showRope", "StartTheGame", "tick"})
            registerOperation(op, [this, op] {
                calls->push_back(std::string(op) + "@" + std::to_string(engine().frameCount()));
            });
    }
};

// Member order matters: `content` is built before `game`, whose constructor takes its root folder.
// Members are destroyed in reverse, so the engine goes while the folder still exists.
class Animators : public ::testing::Test {
protected:
    Animators() : game({.extraContent = {content.root()}}) {}
    void SetUp() override {
        content.animation("hero", kHero);
        auto& e = game.engine();
        hero = &e.createObject("hero");
        body = &e.createObject("Body", hero);
        body->addComponent<engine::SpriteRenderer>();
        hero->addComponent<Listener>().calls = &calls;
        body->addComponent<Listener>().calls = &calls;
        animator = &hero->addComponent<Animator>();
    }
    std::vector<std::string> calls;  // outlives the engine
    enginetest::TempContent content;
    Harness game;
    engine::GameObject* hero = nullptr;
    engine::GameObject* body = nullptr;
    Animator* animator = nullptr;
};

TEST_F(Animators, TimelinesMoveChildrenAndCallOperationsAtTheirKeyFrames) {
    ASSERT_TRUE(animator->setAnimationSet("hero"));
    EXPECT_EQ(animator->currentState(), "intro");
    game.runSeconds(0.5);
    EXPECT_NEAR(body->x(), 1, 1e-4);
    EXPECT_NEAR(body->y(), 2, 1e-4);
    EXPECT_NEAR(body->getComponent<engine::SpriteRenderer>()->color().a, 1, 1e-4);
    // Frame 1 covers t = 0; the event at 0.5 is reached by frame 30, the end (1.0) by frame 60.
    EXPECT_EQ(calls, (std::vector<std::string>{"introBegins@1", "showRope@30"}));
    game.runSeconds(0.5);
    EXPECT_EQ(calls.back(), "StartTheGame@60");
    // Reaching the end and leaving the state are separate steps: at frame 60 the intro is finished
    // but still current, and the afterEnd transition is taken in frame 61.
    EXPECT_TRUE(animator->stateFinished());
    game.runFrames(1);
    EXPECT_EQ(animator->currentState(), "idle") << "after its end the intro gives way";
    // Idle is 0.5 s long with its tick at 0.25, so one second of it meets ticks at 0.25 and 0.75;
    // the next would come at 1.25.
    game.runSeconds(1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartTheGame@60"), 1) << "fired once";
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("tick", 0) == 0; }),
        2)
        << "a looping state fires on every loop";
}

// Track targets are looked up once, not every frame: a child destroyed, replaced or renamed
// mid-state must still be what the track moves (and a freed one never touched).
TEST_F(Animators, TracksFollowTheChildThatNowHasTheirTargetsName) {
    ASSERT_TRUE(animator->setAnimationSet("hero"));
    game.runSeconds(0.25);
    // Destruction is deferred to the next frame. From then on the fixture's `body` pointer
    // dangles, so the rest of the test uses `second`.
    body->destroy();
    game.runFrames(1);  // frees it
    auto* second = &game.engine().createObject("Body", hero);
    second->addComponent<engine::SpriteRenderer>();
    // With the extra frame this ends at frame 31: t = 31/60, so x = 1.033. The tolerance of 0.05
    // covers that frame.
    game.runSeconds(0.25);
    EXPECT_NEAR(second->x(), 1, 0.05) << "the new child takes the track";

    second->setName("Elsewhere");
    float keptX = second->x();
    auto* third = &game.engine().createObject("Other", hero);
    game.runSeconds(0.2);
    EXPECT_FLOAT_EQ(second->x(), keptX) << "a renamed child is no longer the target";
    third->setName("Body");
    // This ends near frame 55 of the intro's 60: x = 2 * 55/60 = 1.83. Longer runs would leave the
    // intro, and with it the position track.
    game.runSeconds(0.2);
    EXPECT_GT(third->x(), 1.5f) << "the renamed one is";
}

TEST_F(Animators, FlagsChooseStates) {
    ASSERT_TRUE(animator->setAnimationSet("hero"));
    animator->play("idle");
    struct Step {
        const char* flag;
        bool value;
        const char* state;
    };
    // The steps build on each other, since flags keep their values. In the third, isPulling is
    // still true from the first, so clearing isHappy leads to pulling within one frame and not to
    // idle. The last step sets a flag that no transition mentions: it is stored and read back but
    // changes nothing.
    for (Step s : {Step{"isPulling", true, "pulling"}, Step{"isHappy", true, "happy"},
                   Step{"isHappy", false, "pulling"}, Step{"isPulling", false, "idle"},
                   Step{"isUnknown", true, "idle"}}) {
        SCOPED_TRACE(std::string(s.flag) + "=" + (s.value ? "true" : "false"));
        animator->setBool(s.flag, s.value);
        EXPECT_EQ(animator->getBool(s.flag), s.value);
        game.runFrames(1);
        EXPECT_EQ(animator->currentState(), s.state);
    }
    // An unset flag reads as false. The first step above needs this: pulling asks for isHappy to
    // be false before anyone has set it.
    EXPECT_FALSE(animator->getBool("neverSet"));
    animator->setBool("isPulling", true);
    game.runSeconds(0.25);
    EXPECT_EQ(body->getComponent<engine::SpriteRenderer>()->sprite(), "pull2");
}

TEST_F(Animators, PlayingByNameAndMissingSetsOrStates) {
    EXPECT_FALSE(animator->play("alert")) << "no set yet";
    ASSERT_TRUE(animator->setAnimationSet("hero"));
    EXPECT_TRUE(animator->play("alert"));
    EXPECT_EQ(animator->currentState(), "alert");
    EXPECT_FALSE(animator->play("nope"));
    EXPECT_EQ(animator->currentState(), "alert");

    auto before = animator->animationSet();
    content.animation("broken",
                      R"({ "states": { "a": { "tracks": [ { "property": "wobble" } ] } } })");
    // Two ways to fail: no such file, and a file whose track names an unknown property. Both must
    // leave the current set and state as they were.
    for (const char* name : {"nosuchAnimator", "broken"}) {
        SCOPED_TRACE(name);
        game.log().clear();
        EXPECT_FALSE(animator->setAnimationSet(name));
        EXPECT_EQ(animator->animationSet(), before);
        EXPECT_EQ(animator->currentState(), "alert");
        EXPECT_GE(game.log().count(engine::LogLevel::Warning), 1u);
    }
}

TEST_F(Animators, SetsAreReadOnceAndShared) {
    auto& library = game.engine().animations();
    auto first = library.get("hero");
    // The file is spoiled after the first read. A second read would fail to parse, so getting the
    // same pointer shows that the library kept the set.
    content.animation("hero", "not json any more");
    EXPECT_EQ(library.get("hero"), first);
    auto& other = game.engine().createObject("other").addComponent<Animator>();
    other.setAnimationSet(first);
    EXPECT_EQ(other.animationSet(), first);
}

TEST(AnimationSets, ParseErrorsSayWhatIsWrong) {
    struct Case {
        const char* json;
        const char* error;
    };
    for (
        Case c :
        {Case{"[]", "not a JSON object"}, Case{"{}", "no \"states\""},
         Case{R"({"defaultState": "b", "states": {"a": {}}})", "default state \"b\""},
         Case{R"({"states": {"a": {}}, "transitions": [{"to": "z"}]})", "\"z\""},
         Case{
             R"({"states": {"a": {"tracks": [{"property": "scale", "keys": [{"t": 0, "v": "big"}]}]}}})",
             "wrong kind"}}) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(engine::AnimationSet::parse("x", c.json, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(AnimationSets, AlphaTracksFadeATransparencyGroup) {
    Harness game;
    auto& fader = game.engine().createUiObject("fader");
    auto& group = fader.addComponent<engine::CanvasGroup>();
    auto set = engine::AnimationSet::parse(
        "fade",
        R"({"states": {"out": {"duration": 1, "tracks": [{"property": "alpha", "keys": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]}]}}})");
    ASSERT_TRUE(set);
    auto& animator = fader.addComponent<Animator>();
    animator.setAnimationSet(std::make_shared<const engine::AnimationSet>(*set));
    // After 0.25 s alpha is 1 - 0.25 = 0.75. After 2.25 s, well past the one-second state, it
    // rests on the last key, 0.
    game.runSeconds(0.25);
    EXPECT_NEAR(group.alpha(), 0.75, 1e-4);
    game.runSeconds(2);
    EXPECT_NEAR(group.alpha(), 0, 1e-6);
}

}  // namespace

namespace {

TEST(AnimationSets, EventsOfAnInstantStateFireOnceAndMayChangeState) {
    Harness game;
    auto& o = game.engine().createObject("o");
    std::vector<std::string> calls;
    auto& listener = o.addComponent<Listener>();
    listener.calls = &calls;
    auto set = engine::AnimationSet::parse("s", R"({"defaultState": "flash", "states": {
        "flash": {"duration": 0, "events": [{"t": 0, "operation": "tick"}]},
        "idle": {"duration": 1, "loop": true, "events": [{"t": 0, "operation": "introBegins"}]}}})");
    ASSERT_TRUE(set);
    auto& animator = o.addComponent<Animator>();
    // An event that switches state stops the rest of the old state's events.
    listener.registerOperation("tick", [&] {
        // This replaces the tick that Listener registers in awake, so the entry carries no frame
        // number. play() is called here from inside the animator's own event handling.
        calls.push_back("tick");
        animator.play("idle");
    });
    animator.setAnimationSet(std::make_shared<const engine::AnimationSet>(*set));
    // Frame 1 fires tick and switches to idle; frame 2 fires idle's event at t = 0. Frame 3 adds
    // nothing: flash has been left and idle's next loop is a second away.
    game.runFrames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "introBegins@2"}));
}

}  // namespace
