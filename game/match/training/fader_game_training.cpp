/*
 * Passes named animation operations on to the camera's animator and the training controller. The
 * soft start has to come before the full start, because the controller ignores startGame until
 * softStartGame has marked the match as started. Without a controller both starts do nothing.
 */
#include "game/match/training/fader_game_training.h"

#include "engine/animator.h"
#include "engine/properties.h"
#include "game/match/training/game_training_controller.h"

namespace game {

void FaderGameTraining::readProperties(const engine::Properties& p) {
    p.ref("GameTrainingController", controller_);
}

void FaderGameTraining::awake() {
    registerOperation("loadingGame", [this] { loadingGame(); });
    registerOperation("softStartTheGame", [this] { softStartTheGame(); });
    registerOperation("startTheGame", [this] { startTheGame(); });
}

void FaderGameTraining::loadingGame() {
    if (auto* camera = findComponent<engine::Animator>("Main Camera"))
        camera->setBool("showtime", true);
}

void FaderGameTraining::softStartTheGame() {
    if (controller_) controller_->softStartGame();
}

void FaderGameTraining::startTheGame() {
    if (controller_) controller_->startGame();
}

}  // namespace game
