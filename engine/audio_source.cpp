/*
 * Each source owns two voice ids on the engine's audio device, one for its clip and one for
 * one-shots, so a one-shot does not cut the clip off. Settings live here and are passed on when a
 * sound starts or the volume changes; until the source is attached they are only stored.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <atomic>

#include "engine/properties.h"

namespace engine {

namespace {
std::atomic<int> nextVoice{1};
}  // namespace

// Reserves a pair: the first source gets 1 and 2, the next 3 and 4. voice_ must stay declared
// before oneShotVoice_, which is computed from it.
AudioSource::AudioSource() : voice_(nextVoice.fetch_add(2)), oneShotVoice_(voice_ + 1) {}

void AudioSource::setClip(std::string clip) {
    if (clip == clip_) return;
    if (attached()) engine().audio().stop(voice_);
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    // Muting sends 0 but keeps volume_, so unmuting restores it. A one-shot already playing is not
    // affected.
    if (attached()) engine().audio().setVolume(voice_, mute_ ? 0 : volume_);
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    if (attached()) engine().audio().setVolume(voice_, mute_ ? 0 : volume_);
}

void AudioSource::play() {
    if (!attached() || destroyed()) return;
    if (clip_.empty()) return;
    engine().audio().play(voice_, clip_, loop_, mute_ ? 0 : volume_);
}

void AudioSource::stop() {
    if (attached()) engine().audio().stop(voice_);
}

bool AudioSource::isPlaying() const {
    return attached() && engine().audio().isPlaying(voice_);
}

double AudioSource::clipLength() const {
    if (!attached() || clip_.empty()) return 0;
    ClipInfo info = engine().audio().loadClip(clip_);
    return info.loaded ? info.lengthSeconds : 0;
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
    if (!attached() || destroyed() || clip.empty()) return;
    // A second one-shot uses the same voice as the first.
    engine().audio().play(oneShotVoice_, clip, false, mute_ ? 0 : volume_ * volumeScale);
}

void AudioSource::readProperties(const Properties& p) {
    p.read("clip", clip_);
    p.read("loop", loop_);
    p.read("mute", mute_);
    p.read("playOnAwake", playOnAwake_);
    float v = volume_;
    if (p.read("volume", v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::awake() {
    if (playOnAwake_) play();
}

void AudioSource::onDestroy() {
    engine().audio().stop(voice_);
    engine().audio().stop(oneShotVoice_);
}

}  // namespace engine
