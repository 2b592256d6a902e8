/*
 * Turns requests for sounds into clips on four audio sources: one voice for each side, the music
 * and the effects. The voice sources come from the objects that readProperties stores, so it has
 * to run before awake. Voice requests share one path that picks the clip by the side's current
 * hero key and spares a clip still playing. Music and effects requests replace whatever their
 * source holds and start at once.
 */
#include "game/match/game_music_controller.h"

#include "engine/audio_source.h"
#include "engine/properties.h"

namespace game {

void GameMusicController::readProperties(const engine::Properties& p) {
    p.ref("player", player_);
    p.ref("rival", rival_);
    p.read("boySounds", boySounds_);
    p.read("zombieSounds", zombieSounds_);
    p.read("pirateSounds", pirateSounds_);
    p.read("robotSounds", robotSounds_);
    p.read("witchSounds", witchSounds_);
    p.read("ninjaSounds", ninjaSounds_);
    p.read("rostamSounds", rostamSounds_);
    p.read("popupSound", popupSound_);
    p.read("startSound", startSound_);
    p.read("endSound", endSound_);
    p.read("mainSound", mainSound_);
    p.read("loadingSound", loadingSound_);
}

// A source that isn't found stays null, and requests for it then do nothing, so a scene may lack
// any of the four.
void GameMusicController::awake() {
    if (player_) playerAudio_ = player_->getComponent<engine::AudioSource>();
    if (rival_) rivalAudio_ = rival_->getComponent<engine::AudioSource>();
    if (auto* o = find("mainMusic")) mainMusic_ = o->getComponent<engine::AudioSource>();
    if (auto* o = find("mainSFX")) mainSFX_ = o->getComponent<engine::AudioSource>();
}

// Gives null for an unknown key, including the empty one both sides begin with. The result points
// at a member list, so it lives no longer than this component.
const std::vector<std::string>* GameMusicController::soundsOf(const std::string& key) const {
    if (key == "boy") return &boySounds_;
    if (key == "zombie") return &zombieSounds_;
    if (key == "pirate") return &pirateSounds_;
    if (key == "robot") return &robotSounds_;
    if (key == "witch") return &witchSounds_;
    if (key == "ninja") return &ninjaSounds_;
    if (key == "rostam") return &rostamSounds_;
    return nullptr;
}

// With key "boy" and clip 1 the channel gets boySounds_[1]. An unknown key changes no clip, but
// the channel still plays the one it already has.
void GameMusicController::voice(const std::string& key, engine::AudioSource* channel,
                                std::size_t clip) {
    if (!channel) return;
    if (const auto* sounds = soundsOf(key)) {
        // A list shorter than three clips (scene data) leaves the channel's clip as it is.
        if (clip < sounds->size() && channel->clip() != (*sounds)[clip] && !channel->isPlaying())
            channel->setClip((*sounds)[clip]);
    }
    if (!channel->isPlaying()) channel->play();
}

void GameMusicController::pullingSound() {
    voice(playerName_, playerAudio_, 0);
}
void GameMusicController::happySound() {
    voice(playerName_, playerAudio_, 1);
}
void GameMusicController::sadSound() {
    voice(playerName_, playerAudio_, 2);
}
void GameMusicController::rivalPullingSound() {
    voice(rivalName_, rivalAudio_, 0);
}
void GameMusicController::rivalHappySound() {
    voice(rivalName_, rivalAudio_, 1);
}
void GameMusicController::rivalSadSound() {
    voice(rivalName_, rivalAudio_, 2);
}

void GameMusicController::playClip(engine::AudioSource* channel, const std::string& clip) {
    if (!channel) return;
    channel->setClip(clip);
    channel->play();
}

void GameMusicController::generalSpeechSound() {
    playClip(mainSFX_, popupSound_);
}
void GameMusicController::startMatchSound() {
    playClip(mainSFX_, startSound_);
}
void GameMusicController::endMatchSound() {
    playClip(mainSFX_, endSound_);
}
void GameMusicController::mainMusicSound() {
    playClip(mainMusic_, mainSound_);
}
// Looping is switched on here and not switched off by any method here, so music started later on
// the same source doesn't reset it.
void GameMusicController::mainLoadingSound() {
    if (!mainMusic_) return;
    mainMusic_->setClip(loadingSound_);
    mainMusic_->setLoop(true);
    mainMusic_->play();
}
void GameMusicController::stopMainMusicSound() {
    if (mainMusic_) mainMusic_->stop();
}

}  // namespace game
