// The share sheet's desktop stand-in: copies the text to the clipboard (through the engine's
// backend: SDL's clipboard in a window, a kept string headless) and shows a short notice at
// the bottom of the open screen, "shareNotice", for a few seconds of game time.
//
// Status: stand-in.
#pragma once

#include "platform/share/share_sheet.h"

namespace engine {
class Engine;
}

namespace platform {

class StandInShareSheet : public ShareSheet {
public:
    static constexpr const char* kNotice = "Invitation copied - paste it to your friend";
    static constexpr double kNoticeSeconds = 3;

    explicit StandInShareSheet(engine::Engine& engine) : engine_(engine) {}
    void share(const std::string& subject, const std::string& text) override;

private:
    engine::Engine& engine_;
};

}  // namespace platform
