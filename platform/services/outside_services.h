// The four outside services the game only starts and reports to, as the game sees them. The
// game relies on no result from any of them; a service that fails leaves the game working.
//
// Status: interfaces only; the one implementation of each is its stand-in in
// stand_in_services.h (a desktop has none of these services). What a phone build plugs in:
//
// - SocialNetwork: the social network's mobile SDK, initialised with the app id registered
//   with that network (its own setting in the platform project, e.g. the Android manifest
//   and the iOS Info.plist); activation events need the user's consent to tracking where the
//   law or the store asks for it (App Tracking Transparency on iOS).
// - Attribution: the install-attribution SDK with the 22-character developer key and the
//   application id; it needs the INTERNET and ACCESS_NETWORK_STATE permissions, the
//   advertising-id permission on Android 13+, and the tracking consent prompt on iOS before
//   the advertising id is read.
// - AdNetwork: the second ad network's SDK with its 86-character key; consent for
//   personalised ads (a consent dialog in the EEA and the UK) must be passed on before it
//   initialises; INTERNET permission; on iOS its SKAdNetwork ids in Info.plist.
// - UserReporting: the crash and user-feedback client, configured with its defaults; it
//   uploads device facts and logs, so the privacy page must say so.
//
// Keys are secrets of the deployment: implementations never log a key's value.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SocialNetwork {
public:
    virtual ~SocialNetwork() = default;
    virtual bool isInitialized() const = 0;
    // `onInitialized` runs once initialisation has completed, on the main thread.
    virtual void initialize(std::function<void()> onInitialized) = 0;
    virtual void activateApp() = 0;
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void setDeveloperKey(const std::string& key) = 0;
    virtual void setApplicationId(const std::string& applicationId) = 0;
    virtual void initialize(const std::string& developerKey) = 0;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void setKey(const std::string& key) = 0;
    virtual void initialize() = 0;
};

class UserReporting {
public:
    virtual ~UserReporting() = default;
    virtual bool hasClient() const = 0;
    virtual void configureWithDefaults() = 0;
};

// The services of this run; each null until the app or a test installs one.
struct OutsideServices {
    std::shared_ptr<SocialNetwork> socialNetwork;
    std::shared_ptr<Attribution> attribution;
    std::shared_ptr<AdNetwork> adNetwork;
    std::shared_ptr<UserReporting> userReporting;

    static OutsideServices& current();
};

}  // namespace platform
