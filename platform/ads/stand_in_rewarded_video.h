// The rewarded-video stand-in: behaves like the real service from the game's side.
//
// Status: stand-in. initialize() checks the game id (seven decimal digits) and, a moment of
// game time later, reports every placement it was made with as ready. show() opens a
// full-screen, opaque overlay in the open scene ("rewardedVideoOverlay": an "AD" badge, a
// moving picture and a progress bar) that plays for a few seconds of game time with a
// countdown ("rewardedVideoTime"); "rewardedVideoSkipBtn" skips it, and once it has played
// the skip button gives way to "rewardedVideoCloseBtn", which closes it as finished. A scene change
// during the video ends it as failed. Everything is reported on the main thread, from the engine's
// frame.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/rewarded_video.h"

namespace engine {
class Engine;
}

namespace platform {

class StandInRewardedVideo : public RewardedVideo {
public:
    StandInRewardedVideo(engine::Engine& engine, std::vector<std::string> placements,
                         double playSeconds = 5);
    ~StandInRewardedVideo() override;

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override;
    const std::string& gameId() const override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement) override;
    void addListener(RewardedVideoListener* listener) override;
    void removeListener(RewardedVideoListener* listener) override;

    bool testMode() const;
    bool playing() const;
    // Listeners registered now (a screen that forgot to remove itself shows up here).
    std::size_t listenerCount() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
