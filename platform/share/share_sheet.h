// The device's share sheet: hands a subject and a text to whatever the player picks (a
// messenger, mail, ...). Nothing is reported back.
//
// Status: interface only; the one implementation is StandInShareSheet (a desktop has no
// share sheet). A phone build plugs in the system sheet: on Android an ACTION_SEND intent
// with EXTRA_SUBJECT and EXTRA_TEXT through Intent.createChooser, on iOS a
// UIActivityViewController with the text as its item and the subject for mail. Neither
// needs a permission.
#pragma once

#include <memory>
#include <string>

namespace platform {

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const std::string& subject, const std::string& text) = 0;

    // The sheet of this run (null until the app or a test installs one).
    static std::shared_ptr<ShareSheet> instance();
    static void setInstance(std::shared_ptr<ShareSheet> sheet);
};

}  // namespace platform
