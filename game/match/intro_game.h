// The intro sequence's relay: the intro animation calls these at its key frames, and each is
// passed on to the match controller on the referenced object (the bot match's, or else the
// online match's, which answers to the same operation names).
#pragma once

#include "engine/component.h"

namespace game {

class IntroGame : public engine::Component {
public:
    void StartTheGame();
    void stopPlayerHappy();
    void stopRivalHappy();
    void runPlayerHappy();
    void showRope();
    void hideRope();

    void readProperties(const engine::Properties& p) override;
    void awake() override;

private:
    void relay(const char* operation);

    engine::GameObject* gameConnectionWithBot_ = nullptr;
};

}  // namespace game
