// A sound player on an object: one clip (content/audio/NAME.ogg or .wav), loop, volume. play()
// starts the clip from its beginning; isPlaying() ends when a clip that does not loop has
// played out. The engine's global audio pause holds every source where it is.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

class AudioSource : public Component {
public:
    static constexpr BuiltIn kBuiltIn = BuiltIn::AudioSource;
    using BuiltInClass = AudioSource;
    AudioSource();

    const std::string& clip() const { return clip_; }
    // A new clip stops the one playing.
    void setClip(std::string clip);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }

    void play();
    void stop();
    bool isPlaying() const;
    // Seconds, or 0 when the clip is missing.
    double clipLength() const;
    // Plays a clip once on a voice of its own, over whatever this source plays.
    void playOneShot(const std::string& clip, float volumeScale = 1);

    void readProperties(const Properties& p) override;
    void awake() override;
    void onDestroy() override;

private:
    int voice_;
    int oneShotVoice_;
    std::string clip_;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    float volume_ = 1;
};

}  // namespace engine
