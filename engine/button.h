// A button: an ordered list of click handlers and an interactable switch. A press that starts
// and ends on the button clicks it; while held it looks pressed (its Image darker), and when
// not interactable it looks dimmed and ignores presses. Hidden buttons are never hit.
#pragma once

#include "engine/component.h"
#include "engine/event.h"

namespace engine {

class Button : public Component {
public:
    Button() : Component(BuiltIn::Button) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::Button;
    using BuiltInClass = Button;
    Event<>& onClick() { return onClick_; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Held down by the pointer right now.
    bool pressed() const { return pressed_; }
    // Runs the handlers when the button is live and interactable (as a press does).
    bool click();

    // The tint the button gives its Image: normal, pressed or disabled.
    Color tint() const;
    Color pressedTint() const { return pressedTint_; }
    Color disabledTint() const { return disabledTint_; }

    void readProperties(const Properties& p) override;
    void onDisable() override { pressed_ = false; }

    struct Access {
        static void setPressed(Button& b, bool pressed) { b.pressed_ = pressed; }
    };

private:
    friend struct Access;
    Event<> onClick_;
    bool interactable_ = true;
    bool pressed_ = false;
    Color pressedTint_{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint_{0.78f, 0.78f, 0.78f, 0.5f};
};

}  // namespace engine
