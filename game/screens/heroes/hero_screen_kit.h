// Small pieces both hero screens use on their layouts, beside the shared furniture: texts of
// templates' copies, placing those copies, and the screen's own popups (buy, upgrade), which
// scale in with the furniture's "alert" animation over the dim panel.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {
class Button;
class Component;
class Engine;
class GameObject;
class Text;
}  // namespace engine

namespace game {

struct Player;

inline constexpr std::string_view kPopUpPageSound = "popUpPageSound";

void setActive(engine::GameObject* object, bool active);
// The first Text of the object or of its children.
engine::Text* childText(engine::GameObject* object);
void setChildText(engine::GameObject* object, const std::string& text);

// A copy of `templ` as the last child of `parent`, at `position` with `scale`.
engine::GameObject* placeCopy(const engine::Component& screen, engine::GameObject* templ,
                              engine::GameObject* parent, engine::Vec2 position,
                              engine::Vec2 scale);

// The dim panel behind the screen's popups (the furniture's DimPanel when it has one).
void showDim(engine::GameObject* panel, bool show);
// The pop-up sound with `clip` on it.
void playPopUpSound(engine::Engine& engine, const std::string& clip);
// Shows one of the screen's popups with its "alert" animation.
void showPopup(engine::GameObject* popup);

// "Ooops!" over the server's message in the furniture's warning popup, with its sound; OK
// runs `onOk` (after the furniture's click sound and closing).
void showWarning(engine::Engine& engine, const std::string& message, std::function<void()> onOk);

// The balance pills show the profile's gold and gems.
void showBalances(engine::Engine& engine, const Player& player);
// The pills count from what they show to `player`'s gold and gems.
void countBalances(engine::Engine& engine, const Player& player);

}  // namespace game
