// The rewarded-video advertising service, as the game sees it.
//
// Status: interface only; the one implementation is StandInRewardedVideo (a desktop has no
// video network). Initialise once with the deployment's game id, then show a video by
// placement name; listeners hear of ready, started, error and the end (finished, skipped or
// failed), always on the main thread.
#pragma once

#include <string>

namespace platform {

enum class VideoResult { Finished, Skipped, Failed };

class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void onVideoReady(const std::string& placement) { (void)placement; }
    virtual void onVideoStart(const std::string& placement) { (void)placement; }
    virtual void onVideoError(const std::string& message) { (void)message; }
    virtual void onVideoFinish(const std::string& placement, VideoResult result) {
        (void)placement;
        (void)result;
    }
};

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;

    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    virtual const std::string& gameId() const = 0;
    virtual bool isReady(const std::string& placement) const = 0;
    // Plays the placement's video; the listeners hear how it ended. A video that cannot play
    // (not initialised, unknown placement, one already playing) ends at once as failed.
    virtual void show(const std::string& placement) = 0;

    // Listeners are not owned; remove one before it goes away.
    virtual void addListener(RewardedVideoListener* listener) = 0;
    virtual void removeListener(RewardedVideoListener* listener) = 0;

    // The service of this run (null until the app or a test installs one). Not owned.
    static RewardedVideo* instance();
    static void setInstance(RewardedVideo* service);
};

}  // namespace platform
