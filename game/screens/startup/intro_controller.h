// The loading screen (scene "FirstLoading"), the first screen of a run: after a second it
// loads the main menu in the background and shows how far that got ("loadingNumber", with the
// bar "loadingBar" following it); "versionText" shows the game's version.
#pragma once

#include "engine/component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class IntroController : public engine::Component {
public:
    void start() override;

private:
    engine::Task load();
    void show(float progress);

    engine::Text* loadingNumber_ = nullptr;
    engine::Image* loadingBar_ = nullptr;
    engine::TaskHandle load_;
};

}  // namespace game
