// Small pieces both hero screens use on their layouts: the five sounds found by object name,
// the warning popup, the balance texts and the state widgets placed from templates.
#pragma once

#include <string>

#include "engine/math.h"

namespace engine {
class AudioSource;
class Button;
class Component;
class GameObject;
class Text;
}  // namespace engine

namespace game {

struct Player;

void setActive(engine::GameObject* object, bool active);
void play(engine::AudioSource* source);
// The first Text of the object or of its children.
engine::Text* childText(engine::GameObject* object);
void setChildText(engine::GameObject* object, const std::string& text);

struct ScreenSounds {
    engine::AudioSource* click = nullptr;
    engine::AudioSource* back = nullptr;
    engine::AudioSource* warning = nullptr;
    engine::AudioSource* popUp = nullptr;
    engine::AudioSource* popUpPage = nullptr;

    // "buttonClickSound", "backClickSound", "warningSound", "popUpSound", "popUpPageSound".
    static ScreenSounds find(const engine::Component& screen);
};

struct WarningPopup {
    engine::GameObject* popup = nullptr;
    engine::Text* title = nullptr;
    engine::Text* message = nullptr;
    engine::Button* okBtn = nullptr;

    // Warning sound, the popup with its "alert" animation, "Ooops!" over the message.
    void show(const std::string& text, engine::AudioSource* warningSound);
    void hide();
};

// "coinAmount" and "gemAmount" show the profile's balances.
void showBalances(const engine::Component& screen, const Player& player);

// A copy of `templ` as the last child of `parent`, at `position` with `scale`.
engine::GameObject* placeCopy(const engine::Component& screen, engine::GameObject* templ,
                              engine::GameObject* parent, engine::Vec2 position,
                              engine::Vec2 scale);

}  // namespace game
