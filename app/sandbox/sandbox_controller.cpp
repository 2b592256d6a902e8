/*
 * Runs a demo screen: start fills a scroll list from a fixed hero table, hides the popup, wires
 * the two buttons and launches an endless countdown task. readProperties has to bind the widget
 * pointers before start uses them. Each pointer is tested before use, so a scene that lacks a
 * widget loses just the part that needs it. The popup's own active flag is the state that opening
 * and closing share.
 */
#include "app/sandbox/sandbox_controller.h"

#include <array>
#include <cstdio>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/properties.h"
#include "engine/text.h"

namespace game {

namespace {

struct HeroRowData {
    const char* key;
    const char* name;
    int price;
};

constexpr std::array<HeroRowData, 7> kHeroes{{
    {"boy", "Boy", 0},
    {"zombie", "Zombie", 500},
    {"pirate", "Pirate", 1200},
    {"robot", "Robot", 2500},
    {"witch", "Witch", 4000},
    {"ninja", "Ninja", 6500},
    {"rostam", "Rostam", 10000},
}};

void setText(engine::GameObject& row, const char* child, const std::string& text) {
    if (engine::GameObject* o = row.findChild(child)) {
        if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
    }
}

}  // namespace

void SandboxController::readProperties(const engine::Properties& p) {
    p.ref("playBtn", playBtn_);
    p.ref("okBtn", okBtn_);
    p.ref("popup", popup_);
    p.ref("popupMessage", popupMessage_);
    p.ref("nameField", nameField_);
    p.ref("countdownText", countdownText_);
    p.ref("heroList", heroList_);
    p.ref("heroRow", heroRow_);
    p.ref("star", star_);
    p.ref("clickSound", clickSound_);
    p.ref("popUpSound", popUpSound_);
}

// Negative input shows as 00:00. 75 seconds give 75 / 60 = 1 and 75 % 60 = 15, so "01:15". The
// largest int needs eight minute digits, eleven characters in all, which fit the buffer.
std::string SandboxController::clockText(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

void SandboxController::start() {
    fillHeroList();
    if (popup_) popup_->setActive(false);
    if (playBtn_) playBtn_->onClick().replace([this] { openPopup(); });
    if (okBtn_) okBtn_->onClick().replace([this] { closePopup(); });
    countdown_ = startTask(runCountdown());
}

// Appends one copy of the template per table entry and clears nothing first, so a second call
// would double the list. Each copy is activated explicitly and so shows even if the template is
// kept hidden.
void SandboxController::fillHeroList() {
    if (!heroList_ || !heroRow_) return;
    for (const HeroRowData& hero : kHeroes) {
        engine::GameObject* row = engine().instantiate(*heroRow_, heroList_);
        if (!row) continue;
        row->setName(std::string("heroRow_") + hero.key);
        row->setActive(true);
        setText(*row, "Name", hero.name);
        setText(*row, "Price", hero.price == 0 ? "Owned" : std::to_string(hero.price));
        if (engine::GameObject* portrait = row->findChild("Portrait")) {
            if (auto* image = portrait->getComponent<engine::Image>()) {
                image->setSprite(std::string("heroes/") + hero.key + "/portrait");
            }
        }
        // A price of 0 means owned: the boy's row reads "Owned" and loses its coin, the zombie's
        // reads "500" and keeps it.
        if (hero.price == 0) {
            if (engine::GameObject* coin = row->findChild("Coin")) coin->setActive(false);
        }
    }
}

void SandboxController::openPopup() {
    if (!popup_) return;
    if (clickSound_) clickSound_->play();
    std::string name = nameField_ ? nameField_->text() : std::string();
    if (popupMessage_) {
        popupMessage_->setText(name.empty() ? "Welcome to the Sandbox! Every widget of the game "
                                              "lives here."
                                            : "Welcome, " + name +
                                                  "! Every widget of the game "
                                                  "lives here.");
    }
    popup_->setActive(true);
    if (popUpSound_) popUpSound_->play();
    if (star_) star_->play("cheer");
}

void SandboxController::closePopup() {
    // Returning before the sound keeps a repeated close silent.
    if (!popup_ || !popup_->activeSelf()) return;
    if (clickSound_) clickSound_->play();
    popup_->setActive(false);
}

engine::Task SandboxController::runCountdown() {
    // Counts down and starts again, so the demo keeps moving however long it is left open.
    while (true) {
        if (countdownText_) countdownText_->setText(clockText(secondsLeft_));
        co_await engine::wait(1.0);
        // Zero is shown for a full second before the wrap to 30, so one cycle has 31 steps.
        secondsLeft_ = secondsLeft_ > 0 ? secondsLeft_ - 1 : kCountdownSeconds;
    }
}

}  // namespace game
