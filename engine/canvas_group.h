// A transparency group: multiplies the alpha of everything drawn in its subtree (fades), and
// can make the subtree ignore presses.
#pragma once

#include "engine/component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    CanvasGroup() : Component(BuiltIn::CanvasGroup) {}
    static constexpr BuiltIn kBuiltIn = BuiltIn::CanvasGroup;
    using BuiltInClass = CanvasGroup;
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    // When false, buttons and fields below do not react (they still catch presses).
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // When false, presses go through the subtree to what lies behind.
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }

    void readProperties(const Properties& p) override;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

}  // namespace engine
