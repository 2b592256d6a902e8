// Components that start the outside services (platform/services) when a screen carrying them
// opens. None has a visible part and the rest of the game never calls them; every result and
// error of the services is ignored.
//
//   SocialNetworkStarter   while PlayerGameData.IsFirstTime: initialise the social network if
//                          needed and report an activation (after initialisation completes);
//                          also makes sure the kept SocialNetworkResumeReporter exists.
//   AttributionStarter     every time: developer key, application id, initialise.
//   AdNetworkStarter       while PlayerGameData.IsFirstTime: network key, initialise.
//   UserReportingStarter   every time: configures a client with the defaults unless one exists.
//   AspectFix              the object's camera shows 16:9 (the engine's cameras always do).
//
// Keys come from the deployment settings (Config) and are logged only by their length. A key
// that is empty or malformed starts nothing and logs one warning per run (the screens that
// carry the starters open again and again; the settings do not change).
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace engine {
class Engine;
}

namespace game {

class SocialNetworkStarter : public engine::Component {
public:
    void start() override;
};

// Reports a social-network activation on every resume of the application, whichever screen is
// open (a screen's own components only hear of resumes while it is open). Kept singleton.
class SocialNetworkResumeReporter : public engine::Component {
public:
    void awake() override;
    void onApplicationPause(bool paused) override;
    static void ensure(engine::Engine& engine);
};

// What the starters have warned about in this run (a kept object): each warning once.
class ServiceWarnings : public engine::Component {
public:
    void awake() override;
    // Logs `text` as a warning unless it was logged before in this run.
    static void warnOnce(engine::Engine& engine, const std::string& text);

private:
    std::set<std::string> logged_;
};

class AttributionStarter : public engine::Component {
public:
    void start() override;
};

class AdNetworkStarter : public engine::Component {
public:
    void start() override;
};

class UserReportingStarter : public engine::Component {
public:
    void start() override;
};

class AspectFix : public engine::Component {
public:
    static constexpr float kAspect = 1.7777778f;
    void awake() override;
};

// The settings' shapes: 22 letters or digits; 86 letters, digits, "_" or "-"; a reverse
// domain name of two or more dot-separated parts of letters, digits and "_".
bool isAttributionDevKey(std::string_view key);
bool isAdNetworkKey(std::string_view key);
bool isApplicationId(std::string_view id);

void registerServiceStarters(engine::Engine& engine);

}  // namespace game
