// The share sheet's desktop stand-in: copies the text to the clipboard (through the backend of
// the engine running at the time: SDL's clipboard in a window, a kept string headless) and
// shows a short notice near the bottom of the open screen, "shareNotice", for a few seconds
// of game time. Without a running engine it does nothing.
//
// Status: stand-in.
#pragma once

#include "platform/share/share_sheet.h"

namespace platform {

class StandInShareSheet : public ShareSheet {
public:
    static constexpr const char* kNotice = "Invitation copied - paste it to your friend";
    static constexpr double kNoticeSeconds = 3;

    void share(const std::string& subject, const std::string& text) override;
};

}  // namespace platform
