/*
 * Plays a pretend video advertisement as an overlay in the engine's scene and reports its course
 * to the registered listeners. The service, its delayed tasks and the overlay share one State
 * through shared pointers, so a task or an overlay can finish after the service is gone. A
 * successful initialize() makes the placements ready after a delay, show() then builds the
 * overlay, and its buttons or its destruction end the video. Until that end the playing flag makes
 * further calls of show() fail.
 */
#include "platform/ads/stand_in_rewarded_video.h"

#include <algorithm>
#include <cmath>

#include "engine/button.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "engine/text.h"

namespace platform {

struct StandInRewardedVideo::State {
    // Not owned: the engine must outlive the calls that start tasks or build the overlay.
    engine::Engine* engine = nullptr;
    std::vector<std::string> placements;
    double playSeconds = 5;
    std::string gameId;
    bool initialized = false;
    bool testMode = false;
    std::vector<std::string> ready;
    std::vector<RewardedVideoListener*> listeners;
    bool playing = false;
    // The task of initialize(), kept so that the destructor can stop it; failure tasks from show()
    // are not kept.
    engine::TaskHandle pending;

    // Listeners may add or remove listeners while being told.
    template <class F>
    void tell(F f) {
        // Walks a copy, since a callback may change the list, and looks each listener up again
        // before calling it. If A removes B while being told, B is still in the copy but gone from
        // the list and is skipped; a C added meanwhile waits for the next event.
        const auto snapshot = listeners;
        for (auto* l : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
        }
    }

    // Tells in two rounds, so the listeners have heard the reason before the first of them hears
    // of the failed ending.
    void fail(const std::string& placement, const std::string& why) {
        tell([&](RewardedVideoListener& l) { l.onVideoError(why); });
        tell([&](RewardedVideoListener& l) { l.onVideoFinish(placement, VideoResult::Failed); });
    }
};

namespace {

// Exactly seven characters from 0 to 9: "1234567" passes, "123456" and "12345a6" do not.
bool isGameId(const std::string& id) {
    return id.size() == 7 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

engine::Task becomeReady(std::shared_ptr<StandInRewardedVideo::State> s) {
    co_await engine::wait(0.5);
    // The whole list is filled before the first callback, so a listener may call show() for any of
    // the placements from within onVideoReady().
    s->ready = s->placements;
    for (const auto& p : s->placements)
        s->tell([&](RewardedVideoListener& l) { l.onVideoReady(p); });
}

// Takes its strings by value, because the caller's may be gone when the coroutine resumes. The
// wait lets show() or initialize() return before a listener hears of the failure.
engine::Task failSoon(std::shared_ptr<StandInRewardedVideo::State> s, std::string placement,
                      std::string why) {
    co_await engine::nextFrame();
    s->fail(placement, why);
}

// The overlay's controller: counts the video down, then offers to close it.
class VideoOverlay : public engine::Component {
public:
    VideoOverlay(std::shared_ptr<StandInRewardedVideo::State> state, std::string placement)
        : state_(std::move(state)), placement_(std::move(placement)) {}

    void start() override { startTask(play()); }

    // Called by the Skip and Collect buttons. ended_ is set before the object is destroyed, so
    // that onDestroy() does not report a second ending, and playing is cleared before the
    // listeners are told, so that one of them can call show() from its callback.
    void end(VideoResult result) {
        if (ended_) return;
        ended_ = true;
        state_->playing = false;
        gameObject().destroy();
        state_->tell([&](RewardedVideoListener& l) { l.onVideoFinish(placement_, result); });
    }

    void onDestroy() override {
        // Torn down by a scene change before the player saw it through.
        if (!ended_) {
            ended_ = true;
            state_->playing = false;
            state_->tell([&](RewardedVideoListener& l) {
                l.onVideoFinish(placement_, VideoResult::Failed);
            });
        }
    }

    engine::Text* time = nullptr;
    engine::GameObject* closeButton = nullptr;
    engine::GameObject* skipButton = nullptr;

private:
    // Shows the seconds left, rounded up, in steps of at most one second. A video of 2.5 seconds
    // shows 3, 2 and 1 and waits 1, 1 and 0.5 seconds; with zero or less the loop is skipped. This
    // does not end the video: playing stays true until a button is pressed or the overlay is
    // destroyed.
    engine::Task play() {
        double left = state_->playSeconds;
        while (left > 0) {
            if (time)
                time->setText("Reward in " + std::to_string(static_cast<int>(std::ceil(left))));
            const double step = std::min(1.0, left);
            co_await engine::wait(step);
            left -= step;
        }
        if (time) time->setText("Reward earned");
        if (closeButton) closeButton->setActive(true);
        if (skipButton) skipButton->setActive(false);
        if (ball) ball->setActive(false);
    }

public:
    // The "video": a progress bar that fills over the playing time and a ball that bounces
    // across the screen, so that a player sees something play.
    void update() override {
        played_ += deltaTime();
        // The lower bound avoids a division by zero when the playing time is zero.
        const double length = std::max(0.001, state_->playSeconds);
        if (progress) progress->setFillAmount(static_cast<float>(std::min(1.0, played_ / length)));
        if (ball) {
            const double t = played_ * 0.9;
            // Runs from 0 to 1 and back over every two units of t. At t = 0.25 x is 0.25, which
            // puts the ball at -300; at t = 1.25 x is 1 - 0.25 = 0.75, which puts it at 300 on its
            // way back.
            const double x = std::fmod(t, 2.0) < 1 ? std::fmod(t, 1.0) : 1 - std::fmod(t, 1.0);
            // The absolute value folds the sine upward, so the ball bounces off its lowest point:
            // -180 up to 140 and back.
            const double y = std::abs(std::sin(played_ * 3.2));
            ball->setPosition(static_cast<float>(-600 + 1200 * x),
                              static_cast<float>(-180 + 320 * y));
        }
    }

    engine::Image* progress = nullptr;
    engine::GameObject* ball = nullptr;

private:
    double played_ = 0;

    std::shared_ptr<StandInRewardedVideo::State> state_;
    std::string placement_;
    bool ended_ = false;
};

engine::GameObject& makeButton(engine::Engine& e, engine::GameObject& parent, const char* name,
                               const char* label, engine::Vec2 anchor, engine::Vec2 position,
                               engine::Color colour) {
    auto& object = e.createUiObject(name, &parent);
    object.rect()->place(anchor, position, {300, 100});
    auto& face = object.addComponent<engine::Image>();
    face.setColor(colour);
    face.setRadius(50);
    object.addComponent<engine::Button>();
    auto& text = e.createUiObject(std::string(name) + "Label", &object);
    auto& t = text.addComponent<engine::Text>();
    t.setText(label);
    t.setFontSize(44);
    t.setBold(true);
    t.setAlignment(engine::HAlign::Center);
    t.setRaycastTarget(false);
    return object;
}

}  // namespace

StandInRewardedVideo::StandInRewardedVideo(engine::Engine& engine,
                                           std::vector<std::string> placements, double playSeconds)
    : state_(std::make_shared<State>()) {
    state_->engine = &engine;
    state_->placements = std::move(placements);
    state_->playSeconds = playSeconds;
}

// An overlay or a failure task may still be using the shared state. With the listener list empty
// they have nobody left to tell.
StandInRewardedVideo::~StandInRewardedVideo() {
    state_->pending.stop();
    state_->listeners.clear();
}

void StandInRewardedVideo::initialize(const std::string& gameId, bool testMode) {
    if (state_->initialized) return;
    if (!isGameId(gameId)) {
        state_->pending = state_->engine->startTask(
            failSoon(state_, "", "rewarded video: the game id must be seven decimal digits"));
        return;
    }
    // isInitialized() is true from here on, while isReady() stays false until the task below has
    // waited half a second.
    state_->initialized = true;
    state_->gameId = gameId;
    state_->testMode = testMode;
    state_->pending = state_->engine->startTask(becomeReady(state_));
}

bool StandInRewardedVideo::isInitialized() const {
    return state_->initialized;
}
const std::string& StandInRewardedVideo::gameId() const {
    return state_->gameId;
}
bool StandInRewardedVideo::testMode() const {
    return state_->testMode;
}
bool StandInRewardedVideo::playing() const {
    return state_->playing;
}

bool StandInRewardedVideo::isReady(const std::string& placement) const {
    return std::find(state_->ready.begin(), state_->ready.end(), placement) != state_->ready.end();
}

void StandInRewardedVideo::show(const std::string& placement) {
    // ready is filled only after a successful initialize(), so this test also covers a service
    // that was not initialised. If a video is playing, that reason wins over an unknown placement.
    if (!isReady(placement) || state_->playing) {
        const std::string why = state_->playing
                                    ? "rewarded video: a video is already playing"
                                    : "rewarded video: placement not ready: " + placement;
        state_->engine->startTask(failSoon(state_, placement, why));
        return;
    }
    engine::Engine& e = *state_->engine;
    auto& root = e.createUiObject("rewardedVideoOverlay");
    root.rect()->stretch();
    // Full screen and opaque, as a video network's player is: the game does not show through.
    auto& dim = root.addComponent<engine::Image>();
    dim.setColor({0.02f, 0.02f, 0.04f, 1});
    dim.setRaycastTarget(true);  // the game behind it takes no presses
    auto& overlay = root.addComponent<VideoOverlay>(state_, placement);

    auto& screen = e.createUiObject("rewardedVideoScreen", &root);
    screen.rect()->place({0.5f, 0.5f}, {0, 20}, {1600, 800});
    auto& screenFace = screen.addComponent<engine::Image>();
    screenFace.setColor({0.12f, 0.16f, 0.27f, 1});
    screenFace.setRadius(24);
    screenFace.setRaycastTarget(false);
    auto& ball = e.createUiObject("rewardedVideoBall", &screen);
    ball.rect()->place({0.5f, 0.5f}, {0, 0}, {140, 140});
    auto& ballFace = ball.addComponent<engine::Image>();
    ballFace.setColor({1, 0.78f, 0.2f, 1});
    ballFace.setRadius(70);
    ballFace.setRaycastTarget(false);
    overlay.ball = &ball;

    auto& badge = e.createUiObject("rewardedVideoBadge", &root);
    badge.rect()->place({0, 1}, {130, -70}, {160, 70});
    auto& badgeFace = badge.addComponent<engine::Image>();
    badgeFace.setColor({1, 0.8f, 0, 1});
    badgeFace.setRadius(14);
    badgeFace.setRaycastTarget(false);
    auto& badgeText = badge.addComponent<engine::Text>();
    badgeText.setText("AD");
    badgeText.setFontSize(44);
    badgeText.setBold(true);
    badgeText.setColor({0.05f, 0.05f, 0.05f, 1});

    auto& timeObject = e.createUiObject("rewardedVideoTime", &root);
    timeObject.rect()->place({0.5f, 1}, {0, -70}, {900, 90});
    overlay.time = &timeObject.addComponent<engine::Text>();
    overlay.time->setFontSize(56);
    overlay.time->setBold(true);
    overlay.time->setAlignment(engine::HAlign::Center);
    overlay.time->setRaycastTarget(false);

    auto& track = e.createUiObject("rewardedVideoTrack", &root);
    track.rect()->place({0.5f, 0}, {0, 40}, {1600, 16});
    auto& trackFace = track.addComponent<engine::Image>();
    trackFace.setColor({1, 1, 1, 0.2f});
    trackFace.setRaycastTarget(false);
    auto& bar = e.createUiObject("rewardedVideoProgress", &track);
    bar.rect()->stretch();
    overlay.progress = &bar.addComponent<engine::Image>();
    overlay.progress->setColor({1, 0.8f, 0, 1});
    overlay.progress->setFillAmount(0);
    overlay.progress->setRaycastTarget(false);

    auto& skip = makeButton(e, root, "rewardedVideoSkipBtn", "Skip", {1, 1}, {-190, -70},
                            {0.35f, 0.35f, 0.4f, 1});
    // The handler refers to the overlay component, which sits on the root that is also this
    // button's parent.
    skip.getComponent<engine::Button>()->onClick().add(
        [&overlay] { overlay.end(VideoResult::Skipped); });
    overlay.skipButton = &skip;
    auto& close = makeButton(e, root, "rewardedVideoCloseBtn", "Collect", {0.5f, 0.5f}, {0, 20},
                             {0.2f, 0.7f, 0.3f, 1});
    close.getComponent<engine::Button>()->onClick().add(
        [&overlay] { overlay.end(VideoResult::Finished); });
    // Hidden until play() has counted down, so that Collect cannot be pressed early.
    close.setActive(false);
    overlay.closeButton = &close;

    // Set before the callbacks, so that a listener calling show() from onVideoStart() is refused
    // instead of stacking a second overlay.
    state_->playing = true;
    state_->tell([&](RewardedVideoListener& l) { l.onVideoStart(placement); });
}

void StandInRewardedVideo::addListener(RewardedVideoListener* listener) {
    // Adding a listener twice has no effect, so it hears each event once and one removal is
    // enough. tell() dereferences the pointer, so it must not be null.
    if (std::find(state_->listeners.begin(), state_->listeners.end(), listener) ==
        state_->listeners.end())
        state_->listeners.push_back(listener);
}

void StandInRewardedVideo::removeListener(RewardedVideoListener* listener) {
    std::erase(state_->listeners, listener);
}

std::size_t StandInRewardedVideo::listenerCount() const {
    return state_->listeners.size();
}

}  // namespace platform
