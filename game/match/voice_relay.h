// The voice relay on a hero of a match: the hero's animation names its own hero key and the
// relay plays that hero's voice on its side's channel of the sound desk (GameMusicController).
// Animation events carry no arguments, so each operation is registered once per hero key, e.g.
// "playPushingSound:boy". PlayerScript and RivalScript are the one relay on each side's hero.
#pragma once

#include <string>

#include "engine/component.h"
#include "game/match/match_stage.h"

namespace game {

class GameMusicController;

class VoiceRelay : public engine::Component {
public:
    explicit VoiceRelay(MatchSide side) : side_(side) {}

    void playPushingSound(const std::string& key);
    void playHappySound(const std::string& key);
    void playSadSound(const std::string& key);
    // The hero key the sound desk holds for this side.
    std::string sideHero() const;

    void awake() override;

private:
    enum class Voice { Pushing, Happy, Sad };
    void play(const std::string& key, Voice voice);

    MatchSide side_;
    GameMusicController* gameMusicController_ = nullptr;
};

class PlayerScript : public VoiceRelay {
public:
    PlayerScript() : VoiceRelay(MatchSide::Player) {}
};

class RivalScript : public VoiceRelay {
public:
    RivalScript() : VoiceRelay(MatchSide::Rival) {}
};

}  // namespace game
