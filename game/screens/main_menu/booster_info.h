// One button of the booster panel: a buy button carries the booster id (0..3), a watch-video
// button the menu booster code (10, 20, 30, 40). The label is the child "label" (with its
// shadow copy); while the label reads "Active" the child "activeCheck", when there, shows and
// the button wears `activeSprite` (a face of its own, so that a chosen booster never looks like
// one still to buy).
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

class BoosterInfo : public engine::Component {
public:
    int id = 0;
    bool isChecked = false;

    bool isVideoButton() const { return id >= 10; }
    void setLabel(const std::string& text);
    std::string label() const;

    void readProperties(const engine::Properties& p) override;

private:
    std::string activeSprite_;
    std::string idleSprite_;
};

}  // namespace game
