// The voice relay on the rival's hero; the same as PlayerScript, on the rival's channel.
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

class GameMusicController;

class RivalScript : public engine::Component {
public:
    void playPushingSound(const std::string& key);
    void playHappySound(const std::string& key);
    void playSadSound(const std::string& key);
    // The hero key the sound desk holds for this side.
    std::string sideHero() const;

    void awake() override;

private:
    GameMusicController* gameMusicController_ = nullptr;
    std::string heroName_ = "boy";
};

}  // namespace game
