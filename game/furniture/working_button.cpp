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
    if (self->working_) return;
    self->label_ = label ? label : button->gameObject().getComponentInChildren<engine::Text>(false);
    if (self->label_) self->text_ = self->label_->text();
    self->working_ = true;
    self->since_ = self->time();
    if (self->label_) self->label_->setText(".");
}

void WorkingButton::stop(engine::Button* button, bool interactable) {
    if (!button) return;
    button->setInteractable(interactable);
    auto* self = button->gameObject().getComponent<WorkingButton>();
    if (!self || !self->working_) return;
    self->working_ = false;
    if (self->label_) self->label_->setText(self->text_);
}

bool WorkingButton::working(const engine::Button* button) {
    if (!button) return false;
    const auto* self = button->gameObject().getComponent<WorkingButton>();
    return self && self->working_;
}

void WorkingButton::update() {
    if (!working_ || !label_) return;
    const int dots = 1 + static_cast<int>((time() - since_) / kDotSeconds) % 3;
    label_->setText(std::string(static_cast<std::size_t>(dots), '.'));
}

}  // namespace game::furniture
