// The voice relay on the player's hero: the hero's animation names its own hero key and the
// relay plays that hero's voice on the player's channel. Animation events carry no arguments,
// so each operation is registered once per hero key, e.g. "playPushingSound:boy".
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

class GameMusicController;

class PlayerScript : public engine::Component {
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
