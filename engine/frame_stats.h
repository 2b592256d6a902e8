// Frame timing for measuring: the frame-time overlay (toggled by F3: frames per second, the
// frame's work in milliseconds, draw commands) and an optional frame-time log, one line per
// frame, for benchmarks and for looking at a slow device after the fact.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

namespace engine {

struct DrawList;

class FrameStats {
public:
    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    // One frame: its length (as the backend reported it), the wall time its work took from
    // input to present (without the present's wait for the display), and the draw commands it
    // sent.
    void record(double frameSeconds, double workSeconds, std::size_t drawCommands);

    bool overlayShown() const { return overlay_; }
    void toggleOverlay() { overlay_ = !overlay_; }
    void setOverlayShown(bool on) { overlay_ = on; }
    // Adds the overlay to a frame's list, bottom left, above everything else.
    void drawOverlay(DrawList& list) const;
    // "60 fps  2.4 ms  183 draws": what the overlay shows.
    std::string overlayText() const;

    // Appends "frame,frame_ms,work_ms,draw_commands" lines to `path` (created with a header
    // line); an empty path stops logging. False when the file cannot be opened.
    bool setLogFile(const std::string& path);

    double framesPerSecond() const;
    double lastWorkMs() const { return lastWorkMs_; }
    std::size_t lastDrawCommands() const { return lastDrawCommands_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const;
    };
    bool overlay_ = false;
    std::uint64_t frames_ = 0;
    // Lengths of the frames of the last half second, for a steady fps figure.
    std::deque<double> recent_;
    double recentSum_ = 0;
    double lastWorkMs_ = 0;
    std::size_t lastDrawCommands_ = 0;
    std::unique_ptr<std::FILE, FileCloser> log_;
};

}  // namespace engine
