// Desktop stand-ins for the outside services: each logs what it was asked to do (a key only
// by its length) and behaves like the service from the game's side. The social network's
// initialisation completes through `post` (the engine's main-thread queue), a frame later,
// as a real SDK's would.
//
// Status: stand-ins; nothing leaves the machine.
#pragma once

#include <functional>
#include <memory>

#include "platform/services/outside_services.h"

namespace platform {

using Poster = std::function<void(std::function<void()>)>;

class StandInSocialNetwork : public SocialNetwork {
public:
    explicit StandInSocialNetwork(Poster post);
    bool isInitialized() const override;
    void initialize(std::function<void()> onInitialized) override;
    void activateApp() override;

private:
    Poster post_;
    std::shared_ptr<bool> initialized_ = std::make_shared<bool>(false);
    bool initializing_ = false;
};

class StandInAttribution : public Attribution {
public:
    void setDeveloperKey(const std::string& key) override;
    void setApplicationId(const std::string& applicationId) override;
    void initialize(const std::string& developerKey) override;
};

class StandInAdNetwork : public AdNetwork {
public:
    void setKey(const std::string& key) override;
    void initialize() override;
};

class StandInUserReporting : public UserReporting {
public:
    bool hasClient() const override { return configured_; }
    void configureWithDefaults() override;

private:
    bool configured_ = false;
};

// Installs a stand-in for every service (the social network's completions through `post`).
void installStandInServices(Poster post);

}  // namespace platform
