/*
 * Plays one of three configured clips on the audio source of its own object. The three calls are
 * also registered by name, so they can be invoked without knowing the class. With no audio source
 * on the object, a request does nothing.
 */
#include "game/match/hero_voice.h"

#include "engine/audio_source.h"
#include "engine/properties.h"

namespace game {

void HeroVoice::readProperties(const engine::Properties& p) {
    p.read("pushingCLip", pushingCLip_);
    p.read("happyClip", happyClip_);
    p.read("sadClip", sadClip_);
}

void HeroVoice::awake() {
    audioSource_ = getComponent<engine::AudioSource>();
    registerOperation("pushingSound", [this] { pushingSound(); });
    registerOperation("happySound", [this] { happySound(); });
    registerOperation("sadSound", [this] { sadSound(); });
}

void HeroVoice::playClip(const std::string& clip) {
    if (!audioSource_) return;
    audioSource_->setClip(clip);
    audioSource_->play();
}

void HeroVoice::pushingSound() {
    playClip(pushingCLip_);
}
void HeroVoice::happySound() {
    playClip(happyClip_);
}
void HeroVoice::sadSound() {
    playClip(sadClip_);
}

}  // namespace game
