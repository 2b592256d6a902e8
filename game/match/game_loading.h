// The bot loading screen (scene "GameLoading"): loads the bot match screen in the background
// while it shows a percentage. After a play-again on a result panel it first asks the web API
// for a new battle, without boosters; a refused or failed request shows why and goes back to
// the main menu.
#pragma once

#include <memory>
#include <string>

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
    void backToMenu(const std::string& message);
    engine::Task loadTask();

    SceneController* sceneController_ = nullptr;
    engine::Text* loadingNumberText_ = nullptr;
    engine::TaskHandle load_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
