// Shows a soft glow behind an input field while it has the focus, gently pulsing, so that a
// player always sees where typed text goes. Sits on the field; `glow` names the glow object
// (an Image laid out a little larger than the field, drawn before it).
#pragma once

#include "engine/component.h"

namespace engine {
class Image;
class InputField;
}  // namespace engine

namespace game {

class FocusGlow : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;
    void update() override;

private:
    engine::GameObject* glow_ = nullptr;
    engine::InputField* field_ = nullptr;
    engine::Image* glowImage_ = nullptr;
    float baseAlpha_ = 1;
};

}  // namespace game
