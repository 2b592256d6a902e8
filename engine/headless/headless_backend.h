// The backend without a window.
//
// Implements: fixed 1/60 s frames, input injected by the caller (one InputState per frame),
// an audio device that keeps each voice's state and ends it when its clip would have ended
// (clip lengths read from the pages of content/audio/NAME.ogg, or the RIFF header of NAME.wav),
// and text metrics that approximate a proportional font. Does not: draw anything, play any
// sound.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend.h"
#include "engine/content_paths.h"

namespace engine {

// The length in seconds of a RIFF/WAVE file; nullopt when it is not one.
std::optional<double> wavLength(const std::filesystem::path& path);
// The length in seconds of an Ogg Vorbis file; nullopt when it is not one.
std::optional<double> oggLength(const std::filesystem::path& path);

class HeadlessAudio : public AudioDevice {
public:
    explicit HeadlessAudio(ContentPaths content) : content_(std::move(content)) {}
    void setContent(ContentPaths content) { content_ = std::move(content); }

    ClipInfo loadClip(const std::string& name) override;
    void play(int voice, const std::string& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;
    void setPaused(bool paused) override { paused_ = paused; }
    bool paused() const override { return paused_; }
    void advance(double seconds) override;

    // For tests: the clip a voice plays ("" if none), its volume, seconds played.
    std::string clipOf(int voice) const;
    float volumeOf(int voice) const;
    double playedSeconds(int voice) const;
    int playCount() const { return playCount_; }

private:
    struct Voice {
        std::string clip;
        double length = 0;
        double played = 0;
        float volume = 1;
        bool loop = false;
        bool playing = false;
    };
    ContentPaths content_;
    std::map<std::string, ClipInfo> clips_;
    std::map<int, Voice> voices_;
    bool paused_ = false;
    int playCount_ = 0;
};

// Width of a line: about 0.52 em per character (0.56 in bold), narrower for spaces.
class ApproximateTextMetrics : public TextMetrics {
public:
    float lineWidth(const std::string& utf8, float fontSize, bool bold) const override;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(ContentPaths content = ContentPaths::defaults());

    // The input the next frame sees; cleared after it is polled (held state stays).
    InputState& nextInput() { return next_; }
    void pollInput(InputState& input) override;
    double frameDuration() override { return frameDuration_; }
    // The duration the next frames report (the wall-paced harness sets it frame by frame).
    void setFrameDuration(double seconds) { frameDuration_ = seconds; }
    void present(const DrawList& list) override {
        (void)list;
        ++presented_;
    }
    AudioDevice& audio() override { return audio_; }
    HeadlessAudio& headlessAudio() { return audio_; }
    const TextMetrics& textMetrics() const override { return metrics_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    void openUrl(const std::string& url) override { lastUrl_ = url; }
    bool draws() const override { return false; }

    const std::string& clipboard() const { return clipboard_; }
    const std::string& lastOpenedUrl() const { return lastUrl_; }
    int presentedFrames() const { return presented_; }

private:
    InputState next_;
    HeadlessAudio audio_;
    ApproximateTextMetrics metrics_;
    std::string clipboard_;
    std::string lastUrl_;
    double frameDuration_ = 1.0 / 60.0;
    int presented_ = 0;
};

}  // namespace engine
