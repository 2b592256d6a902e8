// A companion for the controls and animation events of a scene that open a screen directly:
// one named operation per screen ("Shop", "MainMenu", ...). Each starts loading its scene in
// the background and lets it replace the open one as soon as it is loaded, without the
// singleton's load task; "MainMenu" also starts the menu music.
#pragma once

#include "engine/component.h"

namespace game {

class SceneController;

class LoadScenes : public engine::Component {
public:
    void Gameplay();
    void Shop();
    void Setting();
    void SelectChar();
    void Character();
    void Profile();
    void Ranking();
    void Friends();
    void MainMenu();
    void Match();
    void MatchWithBot();

    void awake() override;
    void start() override;

private:
    void open(const char* scene);

    SceneController* sceneController_ = nullptr;
};

}  // namespace game
