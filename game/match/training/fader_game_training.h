// The training fader's relay: the fader's animation calls these three at its key frames.
// `loadingGame` turns the camera's "showtime" on; the other two start the match through the
// training controller on the referenced object.
#pragma once

#include "engine/component.h"

namespace game {

class GameTrainingController;

class FaderGameTraining : public engine::Component {
public:
    void loadingGame();
    void softStartTheGame();
    void startTheGame();

    void readProperties(const engine::Properties& p) override;
    void awake() override;

private:
    GameTrainingController* controller_ = nullptr;
};

}  // namespace game
