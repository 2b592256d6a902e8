// The "+" strength icons that rise on a puller's side, one per accepted pull. The generator
// makes each from its template as its own child and sends it up, drifting a little to the
// right; an icon fades as it rises and removes itself once it has faded or no camera sees it.
// At most kMaxAlive live at a time (the oldest goes first), so a fast tapper cannot fill the
// scene.
#pragma once

#include <deque>
#include <string_view>

#include "engine/component.h"
#include "engine/physics/physics.h"

namespace game {

class GenerateStrengthIcon : public engine::Component {
public:
    static constexpr std::size_t kMaxAlive = 20;

    void readProperties(const engine::Properties& p) override;
    void awake() override;

    // Makes one icon (also the scene's operation "generate").
    void generate();
    std::size_t alive();

private:
    engine::GameObject* strengthIcon_ = nullptr;
    std::deque<engine::GameObject*> icons_;
};

// Sits on an icon with a VisibilityNotice: the icon is gone once it has left every view, or
// once it has faded out, so that a fast tapper's icons do not stand in a column over the
// match's buttons.
class StrengthIcon : public engine::Component, public engine::VisibilityListener {
public:
    static constexpr double kFadeAfter = 0.5;
    static constexpr double kLifetime = 1.0;

    void update() override;
    void onBecameInvisible() override;

private:
    double age_ = 0;
};

// The hook for a match screen: one icon from the generator on the scene object `generator`
// (nothing when the scene has none).
void generateStrengthIcon(const engine::Component& from, std::string_view generator);

}  // namespace game
