/*
 * Plays engine voices on mixer channels, or forwards the calls to the silent device when SDL audio
 * or the mixer did not open. play() takes its chunk from the cache that loadClip() fills, and its
 * channel from channelOf() or freeChannel(). channels_ and owners_ map voice to channel and back,
 * so a change to one needs the matching change to the other. A voice whose sound ends by itself
 * keeps its channel until stop() is called or freeChannel() passes the channel on.
 */
#include "engine/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine::sdl {

namespace {
constexpr int kFirstChannels = 16;

// Clamps to 0..1 before scaling to the mixer's range: with MIX_MAX_VOLUME at 128, 0.5 becomes 64
// and 1.7 becomes 128.
int mixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudioDevice::SdlAudioDevice(ContentPaths content, std::unique_ptr<AudioDevice> silent)
    : content_(std::move(content)), silent_(std::move(silent)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("audio: no audio device (") + SDL_GetError() + "); sound is silent");
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logWarning(std::string("audio: no audio device (") + Mix_GetError() + "); sound is silent");
        // Undone here because the destructor returns early while opened_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    opened_ = true;
    owners_.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)), -1);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!opened_) return;
    // Channels stop before their chunks are freed, and chunks are freed before the mixer closes.
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_) {
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

ClipInfo SdlAudioDevice::loadClip(const std::string& name) {
    if (!opened_) return silent_->loadClip(name);
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.info;

    Clip clip;
    std::optional<std::filesystem::path> path =
        content_.findFirstOf({"audio/" + name + ".ogg", "audio/" + name + ".wav"});
    if (path) clip.chunk = Mix_LoadWAV(path->string().c_str());
    if (clip.chunk) {
        int frequency = 0;
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        // Mix_LoadWAV has converted the chunk to the output format, so the device's own byte rate
        // gives its length: 44100 Hz, 2 channels and 16 bits make 176400 bytes a second, and
        // 352800 bytes last 2 seconds.
        double bytesPerSecond =
            static_cast<double>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        clip.info = {true, bytesPerSecond > 0 ? clip.chunk->alen / bytesPerSecond : 0};
    } else {
        logWarning("audio: clip " + name + " not found or unreadable");
    }
    // A failed load is stored too, without a chunk, so a missing clip is searched for and logged
    // once.
    clips_[name] = clip;
    return clip.info;
}

int SdlAudioDevice::channelOf(int voice) const {
    auto it = channels_.find(voice);
    return it == channels_.end() ? -1 : it->second;
}

int SdlAudioDevice::freeChannel() {
    for (std::size_t c = 0; c < owners_.size(); ++c) {
        int channel = static_cast<int>(c);
        // A paused channel still counts as playing, so the global pause does not give channels
        // away.
        if (owners_[c] < 0 || !Mix_Playing(channel)) {
            if (owners_[c] >= 0) channels_.erase(owners_[c]);
            return channel;
        }
    }
    // Every channel is busy: double them, so a scene full of sources never steals a voice.
    int before = static_cast<int>(owners_.size());
    // With 16 busy channels this asks for 32 and returns 16, the first new one. If the mixer
    // grants no more, play() gets -1 and gives up.
    int now = Mix_AllocateChannels(before * 2);
    owners_.resize(static_cast<std::size_t>(now), -1);
    return now > before ? before : -1;
}

void SdlAudioDevice::play(int voice, const std::string& clipName, bool loop, float volume) {
    if (!opened_) return silent_->play(voice, clipName, loop, volume);
    loadClip(clipName);
    Mix_Chunk* chunk = clips_[clipName].chunk;
    int channel = channelOf(voice);
    if (channel < 0) channel = freeChannel();
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    if (!chunk) return;
    owners_[static_cast<std::size_t>(channel)] = voice;
    channels_[voice] = channel;
    Mix_Volume(channel, mixVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return;
    // A sound started during the global pause must wait for setPaused(false) like the others.
    if (paused_) Mix_Pause(channel);
}

void SdlAudioDevice::stop(int voice) {
    if (!opened_) return silent_->stop(voice);
    int channel = channelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    owners_[static_cast<std::size_t>(channel)] = -1;
    channels_.erase(voice);
}

bool SdlAudioDevice::isPlaying(int voice) const {
    if (!opened_) return silent_->isPlaying(voice);
    int channel = channelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudioDevice::setVolume(int voice, float volume) {
    if (!opened_) return silent_->setVolume(voice, volume);
    int channel = channelOf(voice);
    if (channel >= 0) Mix_Volume(channel, mixVolume(volume));
}

void SdlAudioDevice::setPaused(bool paused) {
    if (!opened_) return silent_->setPaused(paused);
    paused_ = paused;
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

bool SdlAudioDevice::paused() const {
    return opened_ ? paused_ : silent_->paused();
}

void SdlAudioDevice::advance(double seconds) {
    if (!opened_) silent_->advance(seconds);
}

}  // namespace engine::sdl
