/*
 * Keeps the process's one set of outside services and fills it with versions that write to the
 * log. Only the social network's start takes a longer path: it joins the caller's callback to a
 * flag change and hands both to the poster, while the other calls are done when they return.
 */
#include "platform/services/stand_in_services.h"

#include <spdlog/spdlog.h>

namespace platform {

OutsideServices& OutsideServices::current() {
    static OutsideServices services;
    return services;
}

StandInSocialNetwork::StandInSocialNetwork(Poster post) : post_(std::move(post)) {}

bool StandInSocialNetwork::isInitialized() const {
    return *initialized_;
}

void StandInSocialNetwork::initialize(std::function<void()> onInitialized) {
    // A repeated call, whether the first is pending or finished, is dropped along with its
    // callback.
    if (*initialized_ || initializing_) return;
    initializing_ = true;
    // Captures the shared flag instead of `this`, so a queued completion stays valid after the
    // service is destroyed. The flag is set before the callback runs, so the callback already sees
    // isInitialized() return true.
    auto done = [initialized = initialized_, onInitialized = std::move(onInitialized)] {
        *initialized = true;
        spdlog::info("social network: initialised");
        if (onInitialized) onInitialized();
    };
    // Without a poster the callback runs before initialize() returns.
    if (post_)
        post_(std::move(done));
    else
        done();
}

void StandInSocialNetwork::activateApp() {
    spdlog::info("social network: activation reported");
}

void StandInAttribution::setDeveloperKey(const std::string& key) {
    spdlog::info("attribution: developer key set ({} characters)", key.size());
}

void StandInAttribution::setApplicationId(const std::string& applicationId) {
    spdlog::info("attribution: application id {}", applicationId);
}

void StandInAttribution::initialize(const std::string& developerKey) {
    spdlog::info("attribution: initialised with a developer key of {} characters",
                 developerKey.size());
}

void StandInAdNetwork::setKey(const std::string& key) {
    spdlog::info("ad network: key set ({} characters)", key.size());
}

void StandInAdNetwork::initialize() {
    spdlog::info("ad network: initialised");
}

void StandInUserReporting::configureWithDefaults() {
    configured_ = true;
    spdlog::info("user reporting: initialised with the default configuration");
}

void installStandInServices(Poster post) {
    auto& s = OutsideServices::current();
    s.socialNetwork = std::make_shared<StandInSocialNetwork>(std::move(post));
    s.attribution = std::make_shared<StandInAttribution>();
    s.adNetwork = std::make_shared<StandInAdNetwork>();
    s.userReporting = std::make_shared<StandInUserReporting>();
}

}  // namespace platform
