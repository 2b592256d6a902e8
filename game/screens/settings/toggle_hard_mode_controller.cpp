/*
 * Drives a two-state switch whose look is computed from the progress t_ between two rest
 * positions. A click only sets switching_; update then calls Toggle each frame until t_ passes 1,
 * when isOn_ flips, the rest look is drawn and the setting is stored. awake has to run before
 * start, because start draws with the kind, the images and the handle positions found there.
 */
#include "game/screens/settings/toggle_hard_mode_controller.h"

#include <algorithm>

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"
#include "game/state/local_state/local_storage.h"

namespace game {

namespace {

// Progress outside 0 to 1 is clamped, so a value never overshoots its end.
float lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

engine::Color lerp(engine::Color a, engine::Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

engine::CanvasGroup* groupOf(engine::GameObject* o) {
    return o ? o->getComponent<engine::CanvasGroup>() : nullptr;
}

}  // namespace

void ToggleHardModeController::readProperties(const engine::Properties& p) {
    p.read("onColorBg", onColorBg_);
    p.read("offColorBg", offColorBg_);
    p.ref("handle", handle_);
    p.read("handleOffset", handleOffset_);
    p.ref("onIcon", onIcon_);
    p.ref("offIcon", offIcon_);
    p.read("speed", speed_);
    p.ref("rowIcon", rowIcon_);
    p.read("rowIconOn", rowIconOn_);
    p.read("rowIconOff", rowIconOff_);
}

void ToggleHardModeController::awake() {
    const std::string& name = gameObject().name();
    // The comparison is exact; an unknown name becomes Other.
    kind_ = name == "toggleSFX"        ? Kind::Sound
            : name == "hardModeToggle" ? Kind::HardMode
                                       : Kind::Other;
    toggleBgImage_ = getComponent<engine::Image>();
    onIconGroup_ = groupOf(onIcon_);
    offIconGroup_ = groupOf(offIcon_);
    const float width = gameObject().rect() ? gameObject().rect()->size().x : 0;
    if (handle_ && handle_->rect()) handleSize_ = handle_->rect()->size().x;
    // The handle is placed by its centre, measured from the middle of the background. For a width
    // of 100, a handle of 30 and an offset of 8, on is 50 - 15 - 8 = 27 and off is -27.
    onPosX_ = width * 0.5f - handleSize_ * 0.5f - handleOffset_;
    offPosX_ = -onPosX_;
}

void ToggleHardModeController::start() {
    if (auto* button = getComponent<engine::Button>()) {
        button->onClick().replace([this] {
            if (auto* click = findComponent<engine::AudioSource>("buttonClickSound")) click->play();
            Switching();
        });
    }
    // No stored settings: sound on, hard mode off.
    const auto stored = LocalStorage::readSettingData().value_or(LocalSettingData{});
    switch (kind_) {
        case Kind::Sound:
            // The file stores "muted" while the switch shows "sound on", hence the negation here
            // and again when storing.
            isOn_ = !stored.isMuted;
            break;
        case Kind::HardMode:
            isOn_ = stored.isHardMode;
            break;
        case Kind::Other:
            // Without a stored setting the switch keeps the look the scene gave it until its first
            // animation ends.
            return;
    }
    showAtRest();
}

void ToggleHardModeController::showAtRest() {
    if (toggleBgImage_) toggleBgImage_->setColor(isOn_ ? onColorBg_ : offColorBg_);
    setHandleX(isOn_ ? onPosX_ : offPosX_);
    if (onIcon_) onIcon_->setActive(isOn_);
    if (offIcon_) offIcon_->setActive(!isOn_);
    // A cross-fade leaves one group at alpha 0; both return to 1 because at rest the active flags
    // alone decide which icon shows.
    if (onIconGroup_) onIconGroup_->setAlpha(1);
    if (offIconGroup_) offIconGroup_->setAlpha(1);
    // The picture changes only when both sprites are named.
    if (rowIcon_ && !rowIconOn_.empty() && !rowIconOff_.empty())
        rowIcon_->setSprite(isOn_ ? rowIconOn_ : rowIconOff_);
}

void ToggleHardModeController::setHandleX(float x) {
    if (handle_ && handle_->rect()) handle_->rect()->setAnchoredPosition({x, 0});
}

void ToggleHardModeController::Switching() {
    // A click during the animation changes nothing: the flag is already set and t_ runs on.
    switching_ = true;
}

void ToggleHardModeController::update() {
    // isOn_ stays the old state until the end, so the direction is the same in every step.
    if (switching_) Toggle(isOn_);
}

void ToggleHardModeController::Toggle(bool isOn) {
    // The rest look hid one of the icons, and both must be active to cross-fade.
    if (onIcon_ && !onIcon_->activeSelf()) onIcon_->setActive(true);
    if (offIcon_ && !offIcon_->activeSelf()) offIcon_->setActive(true);
    // At speed 4 and frames of 0.1 s, t_ goes 0.4, 0.8, 1.2: the third step draws the end
    // position, clamped to 1, and finishes the switch.
    t_ += speed_ * static_cast<float>(deltaTime());
    // Every piece moves from the state the switch is in towards the other one.
    const float towards = std::clamp(t_, 0.0f, 1.0f);
    if (toggleBgImage_)
        toggleBgImage_->setColor(isOn ? lerp(onColorBg_, offColorBg_, towards)
                                      : lerp(offColorBg_, onColorBg_, towards));
    if (onIconGroup_) onIconGroup_->setAlpha(isOn ? lerp(1, 0, towards) : lerp(0, 1, towards));
    if (offIconGroup_) offIconGroup_->setAlpha(isOn ? lerp(0, 1, towards) : lerp(1, 0, towards));
    setHandleX(isOn ? lerp(onPosX_, offPosX_, towards) : lerp(offPosX_, onPosX_, towards));
    if (t_ <= 1) return;
    switching_ = false;
    // Reset so that the next click starts from the beginning.
    t_ = 0;
    // Flipped before the next two calls, since both read the new state.
    isOn_ = !isOn_;
    showAtRest();
    DoYourStaff();
}

void ToggleHardModeController::DoYourStaff() {
    if (kind_ == Kind::Other) return;
    // Read afresh: the other switch may have stored its own change since this screen opened.
    LocalSettingData stored = LocalStorage::readSettingData().value_or(LocalSettingData{});
    if (kind_ == Kind::Sound) {
        stored.isMuted = !isOn_;
        // Sound takes effect at once; hard mode is only stored.
        engine().setAudioPaused(stored.isMuted);
    } else {
        stored.isHardMode = isOn_;
    }
    // Both fields are written together, so the one this switch does not own goes back as just
    // read.
    LocalStorage::saveSettingData([] {}, stored.isMuted, stored.isHardMode);
}

}  // namespace game
