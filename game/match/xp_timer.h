// The result panel's reward relay: its animation calls `counter` once the panel is in. The bot
// match starts its counters itself when the web API answers, so only the online and training
// matches are started from here.
#pragma once

#include "engine/component.h"

namespace game {

class XPTimer : public engine::Component {
public:
    void counter();

    void awake() override;

private:
    engine::GameObject* gameConnectionWithBot_ = nullptr;
    engine::GameObject* gameConnection_ = nullptr;
    engine::GameObject* gameTrainingController_ = nullptr;
};

}  // namespace game
