/*
 * Starts the outside services from the components' start() methods, taking keys from Config and
 * services from platform::OutsideServices. An absent service is skipped silently, while a key of
 * the wrong shape leads to a warning and no call on the service. Two kept singletons serve the
 * starters: one repeats the social activation on each resume, the other remembers which warnings
 * were logged.
 */
#include "game/services/service_starters.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/state/config/config.h"
#include "game/state/local_state/player_game_data.h"
#include "platform/services/outside_services.h"

namespace game {
namespace {

// True for empty text, so callers check the length or emptiness themselves.
bool all(std::string_view text, bool (*allowed)(char)) {
    return std::all_of(text.begin(), text.end(), allowed);
}
bool letterOrDigit(char c) {
    // The cast matters because isalnum is undefined for negative char values other than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool keyCharacter(char c) {
    return letterOrDigit(c) || c == '_' || c == '-';
}
bool idCharacter(char c) {
    return letterOrDigit(c) || c == '_';
}

void reportSocialActivation() {
    auto social = platform::OutsideServices::current().socialNetwork;
    if (!social) return;
    if (social->isInitialized()) {
        social->activateApp();
        return;
    }
    // The callback holds only a weak reference, so a pending initialisation does not prolong the
    // service's life; if it is gone by then, no activation is reported.
    std::weak_ptr<platform::SocialNetwork> later = social;
    social->initialize([later] {
        if (auto s = later.lock()) s->activateApp();
    });
}

}  // namespace

bool isAttributionDevKey(std::string_view key) {
    return key.size() == 22 && all(key, letterOrDigit);
}

bool isAdNetworkKey(std::string_view key) {
    return key.size() == 86 && all(key, keyCharacter);
}

// "com.example.game" counts three parts and passes, while "game" has one and fails. "com..game"
// and "com." fail on an empty part.
bool isApplicationId(std::string_view id) {
    int parts = 0;
    while (true) {
        const auto dot = id.find('.');
        const std::string_view part = id.substr(0, dot);
        if (part.empty() || !all(part, idCharacter)) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        id.remove_prefix(dot + 1);
    }
    return parts >= 2;
}

void SocialNetworkStarter::start() {
    // Comes before the first-time test, so resumes are reported even when this start reports no
    // activation.
    SocialNetworkResumeReporter::ensure(engine());
    if (PlayerGameData::IsFirstTime()) reportSocialActivation();
}

void SocialNetworkResumeReporter::awake() {
    keepAsSingleton<SocialNetworkResumeReporter>();
}

// Does not depend on IsFirstTime, unlike the report in SocialNetworkStarter.
void SocialNetworkResumeReporter::onApplicationPause(bool paused) {
    if (!paused) reportSocialActivation();
}

void SocialNetworkResumeReporter::ensure(engine::Engine& engine) {
    if (engine.findKept<SocialNetworkResumeReporter>()) return;
    engine.createObject("SocialNetworkResumeReporter").addComponent<SocialNetworkResumeReporter>();
}

void ServiceWarnings::awake() {
    keepAsSingleton<ServiceWarnings>();
}

void ServiceWarnings::warnOnce(engine::Engine& engine, const std::string& text) {
    auto* warnings = engine.findKept<ServiceWarnings>();
    if (!warnings)
        warnings = &engine.createObject("ServiceWarnings").addComponent<ServiceWarnings>();
    // insert() returns false for a text already in the set. The whole text is the key, so a
    // warning with a different key length would be logged as a new one.
    if (!warnings->logged_.insert(text).second) return;
    engine::logWarning(text);
}

void AttributionStarter::start() {
    auto attribution = platform::OutsideServices::current().attribution;
    if (!attribution) return;
    const Config& config = Config::current();
    // Both values are checked before the first call, so the service is never left with only one of
    // them set.
    if (!isAttributionDevKey(config.attributionDevKey) || !isApplicationId(config.applicationId)) {
        ServiceWarnings::warnOnce(
            engine(),
            "attribution not started: the developer key must be 22 letters or digits and the "
            "application id a reverse domain name (the key has " +
                std::to_string(config.attributionDevKey.size()) + " characters)");
        return;
    }
    attribution->setDeveloperKey(config.attributionDevKey);
    attribution->setApplicationId(config.applicationId);
    attribution->initialize(config.attributionDevKey);
}

void AdNetworkStarter::start() {
    // FirstLoading clears this flag once the version check passes, so screens opened after that
    // skip the ad network.
    if (!PlayerGameData::IsFirstTime()) return;
    auto network = platform::OutsideServices::current().adNetwork;
    if (!network) return;
    const std::string& key = Config::current().adNetworkKey;
    if (!isAdNetworkKey(key)) {
        ServiceWarnings::warnOnce(
            engine(),
            "ad network not started: the key must be 86 letters, digits, _ or - (it has " +
                std::to_string(key.size()) + " characters)");
        return;
    }
    network->setKey(key);
    network->initialize();
}

void UserReportingStarter::start() {
    auto reporting = platform::OutsideServices::current().userReporting;
    // An existing client is kept, so opening another screen with this starter does not configure
    // it again.
    if (reporting && !reporting->hasClient()) reporting->configureWithDefaults();
}

void AspectFix::awake() {
    // The engine's cameras are 16:9 by construction and the backends letterbox any window to
    // it, so there is nothing to set; a missing camera is a layout mistake worth a line.
    if (!gameObject().getComponent<engine::Camera>())
        engine::logWarning("AspectFix on \"" + gameObject().name() + "\" has no camera");
}

// ensure and warnOnce add their components by type, so they do not depend on these names.
void registerServiceStarters(engine::Engine& engine) {
    auto& r = engine.registry();
    r.add<SocialNetworkStarter>("SocialNetworkStarter");
    r.add<SocialNetworkResumeReporter>("SocialNetworkResumeReporter");
    r.add<ServiceWarnings>("ServiceWarnings");
    r.add<AttributionStarter>("AttributionStarter");
    r.add<AdNetworkStarter>("AdNetworkStarter");
    r.add<UserReportingStarter>("UserReportingStarter");
    r.add<AspectFix>("AspectFix");
}

}  // namespace game
