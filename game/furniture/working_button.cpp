/*
 * Turns a button off while a request is out and animates dots in its labels, then puts the labels
 * back. The static calls find the component on the button's own object, and start() adds it when
 * it isn't there. The saved label pointers are used until stop(), so those texts must live that
 * long.
 */
#include "game/furniture/working_button.h"

#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/text.h"

namespace game::furniture {

namespace {
constexpr double kDotSeconds = 0.3;
}

void WorkingButton::start(engine::Button* button, engine::Text* label) {
    if (!button) return;
    button->setInteractable(false);
    auto* self = button->gameObject().getComponent<WorkingButton>();
    if (!self) self = &button->gameObject().addComponent<WorkingButton>();
    // A second start would save the dots as the original label, and stop() would then restore
    // dots.
    if (self->working_) return;
    self->labels_.clear();
    if (label) {
        self->labels_.emplace_back(label, label->text());
    } else {
        for (engine::Text* text : button->gameObject().getComponentsInChildren<engine::Text>(false))
            self->labels_.emplace_back(text, text->text());
    }
    self->working_ = true;
    self->since_ = self->time();
    for (auto& [text, original] : self->labels_)
        text->setText(".");
}

void WorkingButton::stop(engine::Button* button, bool interactable) {
    if (!button) return;
    // Applied before the check below, so stop() sets the button's state even when no work was
    // under way.
    button->setInteractable(interactable);
    auto* self = button->gameObject().getComponent<WorkingButton>();
    if (!self || !self->working_) return;
    self->working_ = false;
    for (auto& [text, original] : self->labels_)
        text->setText(original);
    self->labels_.clear();
}

bool WorkingButton::working(const engine::Button* button) {
    if (!button) return false;
    const auto* self = button->gameObject().getComponent<WorkingButton>();
    return self && self->working_;
}

void WorkingButton::update() {
    if (!working_) return;
    // Cycles through one, two and three dots: after 0.7 s, 0.7 / 0.3 cuts to 2 and gives 3 dots;
    // after 1.0 s it cuts to 3, and 3 % 3 = 0 gives 1 dot again.
    const int dots = 1 + static_cast<int>((time() - since_) / kDotSeconds) % 3;
    for (auto& [text, original] : labels_)
        text->setText(std::string(static_cast<std::size_t>(dots), '.'));
}

}  // namespace game::furniture
