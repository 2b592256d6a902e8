/*
 * Keeps one process-wide pointer to the video service, null until one is set.
 */
#include "platform/ads/rewarded_video.h"

namespace platform {

namespace {
RewardedVideo* current = nullptr;
}

RewardedVideo* RewardedVideo::instance() {
    return current;
}
void RewardedVideo::setInstance(RewardedVideo* service) {
    current = service;
}

}  // namespace platform
