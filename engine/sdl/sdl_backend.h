// The backend on SDL2 for playing on a desktop (and, later, a phone): a resizable window
// letterboxed to 16:9, a vsynced renderer (software when no accelerated one exists), mouse and
// touch mapped into reference pixels, Escape and the Android back key as Back, typed text, and
// sound through SDL2_mixer. Closing the window asks the game to quit.
//
// Status: one pointer (the first finger down leads; further fingers only count as presses);
// no on-screen keyboard handling beyond SDL's own text input.
#pragma once

#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/content_paths.h"

namespace engine::sdl {

struct SdlBackendOptions {
    std::string title = "Quorvi";
    int width = 1280;
    int height = 720;
    // Frames as fast as they come (no vsync, no 60 Hz pacing, no waiting in the background):
    // for measuring frame times, and in a browser page, whose animation frames pace the game.
    bool unpaced = false;
};

class SdlBackend : public Backend {
public:
    // Opens the window; nullptr (and an error in the log) when SDL cannot. `silentAudio` takes
    // over sound when no audio device opens.
    static std::unique_ptr<SdlBackend> create(ContentPaths content,
                                              std::unique_ptr<AudioDevice> silentAudio,
                                              const SdlBackendOptions& options = {});
    ~SdlBackend() override;

    void pollInput(InputState& input) override;
    double frameDuration() override;
    void present(const DrawList& list) override;
    AudioDevice& audio() override;
    const TextMetrics& textMetrics() const override;
    double lastPresentWaitSeconds() const override;
    void setClipboardText(const std::string& text) override;
    void openUrl(const std::string& url) override;

    // The longest frame the game is told about, so a stalled frame does not jump the game.
    static constexpr double kMaxFrameSeconds = 0.1;

private:
    struct Impl;
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
