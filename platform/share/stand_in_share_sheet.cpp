/*
 * Keeps the installed share sheet and carries out a share on the desktop. A share copies the text,
 * removes a notice still showing, then builds a new one whose own component times its removal. The
 * subject goes only to the log.
 */
#include "platform/share/stand_in_share_sheet.h"

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "engine/text.h"

namespace platform {
namespace {

// Built on first use, so it is ready even for a call made during static initialisation elsewhere.
std::shared_ptr<ShareSheet>& installed() {
    static std::shared_ptr<ShareSheet> sheet;
    return sheet;
}

// Removes its notice once it has been read.
class ShareNotice : public engine::Component {
public:
    void start() override { startTask(fade()); }

private:
    engine::Task fade() {
        co_await engine::wait(StandInShareSheet::kNoticeSeconds);
        gameObject().destroy();
    }
};

}  // namespace

std::shared_ptr<ShareSheet> ShareSheet::instance() {
    return installed();
}

void ShareSheet::setInstance(std::shared_ptr<ShareSheet> sheet) {
    installed() = std::move(sheet);
}

void StandInShareSheet::share(const std::string& subject, const std::string& text) {
    engine::Engine* running = engine::Engine::current();
    if (!running) return;
    engine::Engine& e = *running;
    e.backend().setClipboardText(text);
    engine::logInfo("share sheet: \"" + subject + "\" copied to the clipboard");

    // One notice at a time: a second share replaces the first.
    if (engine::GameObject* old = e.find("shareNotice")) old->destroy();
    auto& notice = e.createUiObject("shareNotice");
    notice.rect()->place({0.5f, 0}, {0, 280}, {1100, 110});
    auto& pill = notice.addComponent<engine::Image>();
    pill.setColor({0.353f, 0.149f, 0, 0.85f});
    // Half of the 110 height, which rounds the ends into half circles.
    pill.setRadius(55);
    // The notice lies over the open screen, so it must not take touches meant for what is below
    // it.
    pill.setRaycastTarget(false);
    notice.addComponent<ShareNotice>();
    auto& label = e.createUiObject("shareNoticeText", &notice);
    label.rect()->stretch();
    auto& t = label.addComponent<engine::Text>();
    t.setText(kNotice);
    t.setFontSize(44);
    t.setBold(true);
    t.setColor({1, 1, 1, 1});
    t.setAlignment(engine::HAlign::Center);
}

}  // namespace platform
