// The bot loading screen (scene "GameLoading"): loads the bot match screen in the background
// while it shows a percentage. After a play-again on a result panel it first asks the web API
// for a new battle, without boosters.
#pragma once

#include <memory>

#include "engine/component.h"

namespace engine {
class Text;
}

namespace game {

class SceneController;

class GameLoading : public engine::Component {
public:
    void start() override;
    void onDestroy() override;

private:
    void showPlayersHero();
    void requestReplay();
    engine::Task loadTask();

    SceneController* sceneController_ = nullptr;
    engine::Text* loadingNumberText_ = nullptr;
    engine::TaskHandle load_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
