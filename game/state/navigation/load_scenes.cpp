/*
 * Gives a scene's controls one operation per screen that they can trigger by name. awake registers
 * each screen method under its own name, and each of them goes through open, which starts a
 * background load. MainMenu also plays the music source held by the SceneController, which start
 * looks up once and keeps.
 */
#include "game/state/navigation/load_scenes.h"

#include "engine/audio_source.h"
#include "engine/scene_manager.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"

namespace game {

void LoadScenes::awake() {
    registerOperation("Gameplay", [this] { Gameplay(); });
    registerOperation("Shop", [this] { Shop(); });
    registerOperation("Setting", [this] { Setting(); });
    registerOperation("SelectChar", [this] { SelectChar(); });
    registerOperation("Character", [this] { Character(); });
    registerOperation("Profile", [this] { Profile(); });
    registerOperation("Ranking", [this] { Ranking(); });
    registerOperation("Friends", [this] { Friends(); });
    registerOperation("MainMenu", [this] { MainMenu(); });
    registerOperation("Match", [this] { Match(); });
    registerOperation("MatchWithBot", [this] { MatchWithBot(); });
}

void LoadScenes::start() {
    sceneController_ = SceneController::Instance();
}

void LoadScenes::open(const char* scene) {
    // true lets the scene activate by itself once loaded; SceneController::loadTask passes false
    // and releases it by hand.
    engine().scenes().loadAsync(scene, true);
}

void LoadScenes::Gameplay() {
    open(scenes::kGame);
}
void LoadScenes::Shop() {
    open(scenes::kShop);
}
void LoadScenes::Setting() {
    open(scenes::kSetting);
}
void LoadScenes::SelectChar() {
    open(scenes::kSelectChar);
}
void LoadScenes::Character() {
    open(scenes::kCharacter);
}
void LoadScenes::Profile() {
    open(scenes::kProfile);
}
void LoadScenes::Ranking() {
    open(scenes::kRanking);
}
void LoadScenes::Friends() {
    open(scenes::kFriends);
}
void LoadScenes::Match() {
    open(scenes::kMatchMaking);
}
// Opens the kGameLoading scene, not kGameWithBot, which SceneController opens through
// loadGameWithBotScene.
void LoadScenes::MatchWithBot() {
    open(scenes::kGameLoading);
}

void LoadScenes::MainMenu() {
    open(scenes::kMainMenu);
    // A control may fire before this screen's start() has taken the singleton.
    SceneController* nav = sceneController_ ? sceneController_ : SceneController::Instance();
    // Without a controller or its music source the menu still opens, only silently, since the load
    // was started first.
    if (nav && nav->getAudioSource()) nav->getAudioSource()->play();
}

}  // namespace game
