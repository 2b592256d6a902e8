// One button of the booster panel: a buy button carries the booster id (0..3), a watch-video
// button the menu booster code (10, 20, 30, 40). The label is the child "label"
// (with its shadow copy); the child "activeCheck", when there, shows while the label reads
// "Active".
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
};

}  // namespace game
