/*
 * Keeps a sliding window of frame lengths plus the latest work time and draw count, and turns them
 * into overlay text, overlay draw commands and log lines. All figures come from record(), which is
 * meant to run once per frame; the overlay and the fps reading only look at what it stored last.
 */
#include "engine/frame_stats.h"

#include <cmath>

#include "engine/backend.h"

namespace engine {

namespace {
constexpr double kFpsWindowSeconds = 0.5;
}

FrameStats::FrameStats() = default;
FrameStats::~FrameStats() = default;

void FrameStats::FileCloser::operator()(std::FILE* f) const {
    if (f) std::fclose(f);
}

void FrameStats::record(double frameSeconds, double workSeconds, std::size_t drawCommands) {
    ++frames_;
    lastWorkMs_ = workSeconds * 1000;
    lastDrawCommands_ = drawCommands;
    recent_.push_back(frameSeconds);
    recentSum_ += frameSeconds;
    // Drops old frames only while the rest still covers the window. With frames of 0.2 s it keeps
    // three (0.6 s), giving 3 / 0.6 = 5 fps. The newest frame stays even when it alone exceeds the
    // window.
    while (recent_.size() > 1 && recentSum_ - recent_.front() >= kFpsWindowSeconds) {
        recentSum_ -= recent_.front();
        recent_.pop_front();
    }
    // Frames are counted without a log too, so a log opened late starts at the current count.
    if (log_) {
        std::fprintf(log_.get(), "%llu,%.3f,%.3f,%zu\n", static_cast<unsigned long long>(frames_),
                     frameSeconds * 1000, lastWorkMs_, drawCommands);
    }
}

double FrameStats::framesPerSecond() const {
    return recentSum_ > 0 ? static_cast<double>(recent_.size()) / recentSum_ : 0;
}

std::string FrameStats::overlayText() const {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f fps  %.1f ms  %zu draws", framesPerSecond(), lastWorkMs_,
                  lastDrawCommands_);
    return text;
}

void FrameStats::drawOverlay(DrawList& list) const {
    if (!overlay_) return;
    // Bottom left: the corners above hold the match's boosters and clock.
    const RectF box{16, kReferenceHeight - 16 - 56, 520, 56};
    list.commands.emplace_back(DrawRect{box, Color{0, 0, 0, 0.65f}, 12});
    list.commands.emplace_back(DrawText{overlayText(),
                                        30,
                                        true,
                                        {box.x + 18, box.y, box.w - 36, box.h},
                                        Color{0.6f, 1, 0.6f, 1},
                                        HAlign::Left,
                                        VAlign::Middle,
                                        false});
}

bool FrameStats::setLogFile(const std::string& path) {
    // The old log closes first, so a failed open leaves logging off.
    log_.reset();
    if (path.empty()) return true;
    log_.reset(std::fopen(path.c_str(), "w"));
    if (!log_) return false;
    std::fputs("frame,frame_ms,work_ms,draw_commands\n", log_.get());
    return true;
}

}  // namespace engine
