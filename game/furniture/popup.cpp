/*
 * Fills, shows and closes the popups, and shows and hides the dim panel. A show or ask binds the
 * parts, stores the handlers and ends in open(), which writes the texts, fits the frame and brings
 * the popup to the front. Button presses, and the Back key unless a warning has its own Back
 * handler, end in closeAndRun(), which hides the popup before the handler runs. Binding has to
 * come first, because it records the layout's title size and frame height that open() works from.
 */
#include "game/furniture/popup.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "game/furniture/back_key.h"
#include "game/furniture/sounds.h"

namespace game::furniture {

namespace {
engine::Text* textOf(engine::GameObject* o) {
    return o ? o->getComponent<engine::Text>() : nullptr;
}

// A popup without a message closes up its empty body: the frame loses the message's height
// (less a margin), with the title at its top and the buttons at its bottom as before.
constexpr float kMessageMargin = 20;

constexpr const char* kDangerFace = "ui/button_danger";

// A title of several lines ("Oops!!!!\nSomething Went Wrong") is drawn smaller, so that all of
// them stay inside the title band; a one-line title keeps the layout's size.
void writeTitle(engine::Text* text, const std::string& title, float layoutSize) {
    if (!text) return;
    text->setText(title);
    const auto lines = 1 + std::count(title.begin(), title.end(), '\n');
    const engine::RectTransform* rect = text->gameObject().rect();
    float size = layoutSize;
    // Allows 1.2 times the font size per line. A band 120 high with two lines gives 120 / 2.4 =
    // 50, so a layout size of 54 drops to 50, while a layout size of 40 stays.
    if (lines > 1 && rect) size = std::min(layoutSize, rect->size().y / (1.2f * lines));
    text->setFontSize(size);
}
}  // namespace

bool Popup::isShown() const {
    return gameObject().activeInHierarchy();
}

void Popup::hide() {
    gameObject().setActive(false);
}

void Popup::bind() {
    if (bound_) return;
    bound_ = true;
    title_ = textOf(findChild("Frame/Title/titleText"));
    titleShadow_ = textOf(findChild("Frame/Title/titleShadow"));
    // Read before open() writes a title; read later, a size shrunk for a long title would become
    // the base for the next one.
    if (title_) titleSize_ = title_->fontSize();
    message_ = textOf(findChild("Frame/message"));
    animator_ = getComponent<engine::Animator>();
    if (engine::GameObject* frame = findChild("Frame")) frame_ = frame->rect();
    if (frame_) frameHeight_ = frame_->size().y;
}

// Several open popups may get here in one frame. takeBackKey() remembers the frame it has dealt
// with, so one press reaches onBackKey() of one popup.
void Popup::update() {
    // Taking the key for screen code resolves the frame's Back press, and that hands it to the
    // topmost open popup first.
    if (input().backPressed()) (void)takeBackKey(engine());
}

void Popup::open(const std::string& title, const std::string& message) {
    bind();
    writeTitle(title_, title, titleSize_);
    writeTitle(titleShadow_, title, titleSize_);
    if (message_) message_->setText(message);
    if (frame_ && message_ && message_->gameObject().rect()) {
        const float body = message_->gameObject().rect()->size().y - kMessageMargin;
        // Works from the height recorded at binding, so opening twice without a message doesn't
        // shrink the frame twice. A frame of 500 with a message of 200 becomes 500 - (200 - 20) =
        // 320, and the next open with a message restores 500.
        const float height = message.empty() ? frameHeight_ - body : frameHeight_;
        frame_->setSizeDelta({frame_->size().x, height});
    }
    gameObject().setActive(true);
    // Last among its siblings means drawn on top of them, and also found last by takeBackKey(),
    // which gives Back to the last shown popup in scene order.
    gameObject().setAsLastSibling();
    if (animator_) animator_->play("alert");
}

void Popup::closeAndRun(const std::function<void()>& handler) {
    // A press that arrives after the popup has closed neither clicks nor runs the handler again.
    if (!isShown()) return;
    playSound(engine(), kClickSound);
    hide();
    if (handler) handler();
}

engine::Button* Popup::button(const char* name) const {
    engine::GameObject* o = findChild(name);
    return o ? o->getComponent<engine::Button>() : nullptr;
}

void Popup::setLabel(engine::Button* button, const std::string& label) {
    if (!button) return;
    for (auto* text : button->getComponentsInChildren<engine::Text>())
        text->setText(label);
}

void WarningPopup::bind() {
    if (ok_) return;
    Popup::bind();
    ok_ = button("okBtn");
    // Passes a copy of the handler: it may call show(), which replaces onOk_ while the old one is
    // still running.
    if (ok_) ok_->onClick().replace([this] { closeAndRun(std::function<void()>(onOk_)); });
}

void WarningPopup::show(const std::string& title, const std::string& message,
                        std::function<void()> onOk) {
    bind();
    onOk_ = std::move(onOk);
    // Clears the Back handler, so onBack() has to be called after show() to have an effect.
    onBack_ = nullptr;
    open(title, message);
}

void WarningPopup::onBack(std::function<void()> handler) {
    onBack_ = std::move(handler);
}

void WarningPopup::setOkLabel(const std::string& label) {
    bind();
    setLabel(ok_, label);
}

void WarningPopup::onBackKey() {
    if (onBack_) {
        // Runs a copy, because the handler may call show() on this popup and that empties onBack_.
        std::function<void()> run = onBack_;
        run();
        return;
    }
    closeAndRun(std::function<void()>(onOk_));
}

void ConfirmPopup::bind() {
    if (yes_ || cancel_) return;
    Popup::bind();
    yes_ = button("yesBtn");
    cancel_ = button("cancelBtn");
    // Keeps the prefab's face, so that a Confirm question after a Destructive one gets the normal
    // colour back.
    if (auto* face = yes_ ? yes_->getComponent<engine::Image>() : nullptr)
        yesSprite_ = face->sprite();
    if (yes_) yes_->onClick().replace([this] { closeAndRun(std::function<void()>(onYes_)); });
    if (cancel_)
        cancel_->onClick().replace([this] { closeAndRun(std::function<void()>(onCancel_)); });
}

void ConfirmPopup::ask(const std::string& title, const std::string& message, Choice yes,
                       Choice cancel, Tone tone) {
    bind();
    if (auto* face = yes_ ? yes_->getComponent<engine::Image>() : nullptr)
        face->setSprite(tone == Tone::Destructive ? std::string(kDangerFace) : yesSprite_);
    onYes_ = std::move(yes.action);
    onCancel_ = std::move(cancel.action);
    setLabel(yes_, yes.label);
    setLabel(cancel_, cancel.label);
    open(title, message);
}

void ConfirmPopup::onBackKey() {
    closeAndRun(std::function<void()>(onCancel_));
}

void DimPanel::show() {
    gameObject().setActive(true);
    if (auto* animator = getComponent<engine::Animator>()) animator->play("fadeIn");
}

void DimPanel::hide() {
    gameObject().setActive(false);
}

bool DimPanel::isShown() const {
    return gameObject().activeInHierarchy();
}

}  // namespace game::furniture
