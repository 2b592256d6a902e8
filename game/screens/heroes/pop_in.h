// Makes its object pop in when the scene opens: after `delay` seconds it grows from nothing
// past its size and settles, over `duration` seconds. Give a row of cards rising delays for a
// staggered entrance.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace game {

class PopIn : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;

private:
    engine::Task grow();

    float delay_ = 0;
    float duration_ = 0.35f;
    engine::Vec2 scale_{1, 1};
};

}  // namespace game
