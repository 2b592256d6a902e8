/*
 * Turns a hero's animation events into voice clips: the operations registered in awake lead
 * through three thin methods into play(), which picks the side's channel on the sound desk that
 * awake looked up by name.
 */
#include "game/match/voice_relay.h"

#include "game/match/game_music_controller.h"
#include "game/match/voice_operations.h"

namespace game {

void VoiceRelay::awake() {
    gameMusicController_ = findComponent<GameMusicController>("GameMusicController");
    registerVoiceOperations(*this);
}

void VoiceRelay::playPushingSound(const std::string& key) {
    play(key, Voice::Pushing);
}

void VoiceRelay::playHappySound(const std::string& key) {
    play(key, Voice::Happy);
}

void VoiceRelay::playSadSound(const std::string& key) {
    play(key, Voice::Sad);
}

// The sound calls take no key, so the name is set on the channel first; without a desk nothing is
// played.
void VoiceRelay::play(const std::string& key, Voice voice) {
    GameMusicController* music = gameMusicController_;
    if (!music) return;
    const bool player = side_ == MatchSide::Player;
    player ? music->setPlayerName(key) : music->setRivalName(key);
    switch (voice) {
        case Voice::Pushing:
            player ? music->pullingSound() : music->rivalPullingSound();
            break;
        case Voice::Happy:
            player ? music->happySound() : music->rivalHappySound();
            break;
        case Voice::Sad:
            player ? music->sadSound() : music->rivalSadSound();
            break;
    }
}

std::string VoiceRelay::sideHero() const {
    // A stand-by key that goes no further, because play() returns early without a desk.
    if (!gameMusicController_) return "-1";
    return side_ == MatchSide::Player ? gameMusicController_->playerName()
                                      : gameMusicController_->rivalName();
}

}  // namespace game
