// Sound through SDL2_mixer: each engine voice gets a mixer channel of its own for as long as it
// plays, clips (WAV or OGG) are found through the content folders and kept loaded, and the
// global pause holds every channel in place.
//
// When no audio device opens (a build machine, a box without sound) this logs once and hands
// every call to a silent device, so that `isPlaying` keeps the timing the game relies on.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"
#include "engine/content_paths.h"

struct Mix_Chunk;

namespace engine::sdl {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice(ContentPaths content, std::unique_ptr<AudioDevice> silent);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Whether sound really plays (false: every call went to the silent device).
    bool opened() const { return opened_; }

    ClipInfo loadClip(const std::string& name) override;
    void play(int voice, const std::string& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void setPaused(bool paused) override;
    bool paused() const override;
    void advance(double seconds) override;

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        ClipInfo info;
    };
    int channelOf(int voice) const;
    int freeChannel();

    ContentPaths content_;
    std::unique_ptr<AudioDevice> silent_;
    bool opened_ = false;
    bool paused_ = false;
    std::unordered_map<std::string, Clip> clips_;
    std::unordered_map<int, int> channels_;  // voice -> channel
    std::vector<int> owners_;                // channel -> voice, -1 when free
};

}  // namespace engine::sdl
