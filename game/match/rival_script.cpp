/*
 * Passes the voice cues of the rival's hero to the GameMusicController, using its rival key and
 * rival sounds so that the player's key stays untouched. Cues before awake, or with no controller
 * found, are dropped silently.
 */
#include "game/match/rival_script.h"

#include "game/match/game_music_controller.h"
#include "game/match/voice_operations.h"

namespace game {

void RivalScript::awake() {
    gameMusicController_ = findComponent<GameMusicController>("GameMusicController");
    registerVoiceOperations(*this);
}

void RivalScript::playPushingSound(const std::string& key) {
    if (!gameMusicController_) return;
    // Set before the sound is asked for, since rivalPullingSound is not told which hero pulls.
    gameMusicController_->setRivalName(key);
    gameMusicController_->rivalPullingSound();
}

void RivalScript::playHappySound(const std::string& key) {
    if (!gameMusicController_) return;
    gameMusicController_->setRivalName(key);
    gameMusicController_->rivalHappySound();
}

void RivalScript::playSadSound(const std::string& key) {
    if (!gameMusicController_) return;
    gameMusicController_->setRivalName(key);
    gameMusicController_->rivalSadSound();
}

std::string RivalScript::sideHero() const {
    // Without a controller the answer is "-1", not an empty string.
    return gameMusicController_ ? gameMusicController_->rivalName() : std::string("-1");
}

}  // namespace game
