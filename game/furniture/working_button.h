// The small "working" state of a button whose request is out: the button takes no presses and
// its label cycles through dots until the answer comes; `stop` gives the label back (and,
// when asked, the presses).
//
//     furniture::WorkingButton::start(buyBtn);       // pressed: a paying request is out
//     furniture::WorkingButton::stop(buyBtn, true);  // refused: the player may try again
//
// Attached to the button's object on first use; a button without a label only turns off.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game::furniture {

class WorkingButton : public engine::Component {
public:
    // `label`: the text that shows the dots (none: every shown text of the button, so that a
    // label's shadow follows it).
    static void start(engine::Button* button, engine::Text* label = nullptr);
    static void stop(engine::Button* button, bool interactable);
    static bool working(const engine::Button* button);

    void update() override;

private:
    std::vector<std::pair<engine::Text*, std::string>> labels_;
    bool working_ = false;
    double since_ = 0;
};

}  // namespace game::furniture
