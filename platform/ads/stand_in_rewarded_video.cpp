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
    engine::Engine* engine = nullptr;
    std::vector<std::string> placements;
    double playSeconds = 5;
    std::string gameId;
    bool initialized = false;
    bool testMode = false;
    std::vector<std::string> ready;
    std::vector<RewardedVideoListener*> listeners;
    bool playing = false;
    engine::TaskHandle pending;

    // Listeners may add or remove listeners while being told.
    template <class F>
    void tell(F f) {
        const auto snapshot = listeners;
        for (auto* l : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
        }
    }

    void fail(const std::string& placement, const std::string& why) {
        tell([&](RewardedVideoListener& l) { l.onVideoError(why); });
        tell([&](RewardedVideoListener& l) { l.onVideoFinish(placement, VideoResult::Failed); });
    }
};

namespace {

bool isGameId(const std::string& id) {
    return id.size() == 7 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

engine::Task becomeReady(std::shared_ptr<StandInRewardedVideo::State> s) {
    co_await engine::wait(0.5);
    s->ready = s->placements;
    for (const auto& p : s->placements)
        s->tell([&](RewardedVideoListener& l) { l.onVideoReady(p); });
}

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

private:
    engine::Task play() {
        double left = state_->playSeconds;
        while (left > 0) {
            if (time) time->setText("Video " + std::to_string(static_cast<int>(std::ceil(left))));
            const double step = std::min(1.0, left);
            co_await engine::wait(step);
            left -= step;
        }
        if (time) time->setText("Reward earned");
        if (closeButton) closeButton->setActive(true);
    }

    std::shared_ptr<StandInRewardedVideo::State> state_;
    std::string placement_;
    bool ended_ = false;
};

engine::GameObject& makeButton(engine::Engine& e, engine::GameObject& parent, const char* name,
                               const char* label, engine::Vec2 position) {
    auto& object = e.createUiObject(name, &parent);
    object.rect()->place({0.5f, 0.5f}, position, {360, 120});
    object.addComponent<engine::Image>().setColor({0.2f, 0.45f, 0.9f, 1});
    object.addComponent<engine::Button>();
    auto& text = e.createUiObject(std::string(name) + "Label", &object);
    auto& t = text.addComponent<engine::Text>();
    t.setText(label);
    t.setFontSize(48);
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
    auto& dim = root.addComponent<engine::Image>();
    dim.setColor({0, 0, 0, 0.92f});
    dim.setRaycastTarget(true);  // the game behind it takes no presses
    auto& overlay = root.addComponent<VideoOverlay>(state_, placement);

    auto& timeObject = e.createUiObject("rewardedVideoTime", &root);
    timeObject.rect()->place({0.5f, 0.5f}, {0, 120}, {1200, 160});
    overlay.time = &timeObject.addComponent<engine::Text>();
    overlay.time->setFontSize(96);
    overlay.time->setBold(true);
    overlay.time->setAlignment(engine::HAlign::Center);
    overlay.time->setRaycastTarget(false);

    auto& skip = makeButton(e, root, "rewardedVideoSkipBtn", "Skip", {0, -160});
    skip.getComponent<engine::Button>()->onClick().add(
        [&overlay] { overlay.end(VideoResult::Skipped); });
    auto& close = makeButton(e, root, "rewardedVideoCloseBtn", "Close", {0, -320});
    close.getComponent<engine::Button>()->onClick().add(
        [&overlay] { overlay.end(VideoResult::Finished); });
    close.setActive(false);
    overlay.closeButton = &close;

    state_->playing = true;
    state_->tell([&](RewardedVideoListener& l) { l.onVideoStart(placement); });
}

void StandInRewardedVideo::addListener(RewardedVideoListener* listener) {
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
