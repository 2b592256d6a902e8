/*
 * Passes the voice cues of the player's hero to the GameMusicController, which holds the hero key
 * for this side. The lookup in awake has to come first; until it finds a controller, cues do
 * nothing.
 */
#include "game/match/player_script.h"

#include "game/match/game_music_controller.h"
#include "game/match/voice_operations.h"

namespace game {

void PlayerScript::awake() {
    gameMusicController_ = findComponent<GameMusicController>("GameMusicController");
    registerVoiceOperations(*this);
}

void PlayerScript::playPushingSound(const std::string& key) {
    if (!gameMusicController_) return;
    // The key is stored before the call because pullingSound takes no hero argument.
    gameMusicController_->setPlayerName(key);
    gameMusicController_->pullingSound();
}

void PlayerScript::playHappySound(const std::string& key) {
    if (!gameMusicController_) return;
    gameMusicController_->setPlayerName(key);
    gameMusicController_->happySound();
}

void PlayerScript::playSadSound(const std::string& key) {
    if (!gameMusicController_) return;
    gameMusicController_->setPlayerName(key);
    gameMusicController_->sadSound();
}

std::string PlayerScript::sideHero() const {
    // "-1" means there is no controller to ask.
    return gameMusicController_ ? gameMusicController_->playerName() : std::string("-1");
}

}  // namespace game
