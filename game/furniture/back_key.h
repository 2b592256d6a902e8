// Back, once and on the press: the Back key goes to the topmost open popup of the furniture
// when there is one, otherwise to the first screen code that takes it in this frame.
//
//     void update() override {
//         if (furniture::takeBackKey(engine())) closePanelOrAskToQuit();
//     }
//
// `BackButton` (prefab "backButton", object "backBtn") puts both roads on one button: a press
// on it or the Back key runs its handler once; by default it opens its `scene` ("MainMenu")
// through the scene navigation. After running it is spent, so a second press while the next
// screen loads does nothing; rearm() makes it live again (for a handler that stays).
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"

namespace engine {
class Button;
}

namespace game::furniture {

// True for the one caller that takes this frame's Back press; false in every other frame, for
// every later caller, and while a furniture popup is open (the popup takes it).
bool takeBackKey(engine::Engine& engine);

class BackButton : public engine::Component {
public:
    // Replaces what Back does (the default opens `scene`).
    void onBack(std::function<void()> handler);
    void rearm() { spent_ = false; }
    bool spent() const { return spent_; }
    // Runs the handler as a press would (click sound included), unless spent.
    void fire();

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void update() override;

private:
    bool pressedOnMe() const;

    std::function<void()> handler_;
    std::string scene_ = "MainMenu";
    engine::Button* button_ = nullptr;
    bool spent_ = false;
};

}  // namespace game::furniture
