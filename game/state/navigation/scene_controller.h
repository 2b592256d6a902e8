// The scene navigation singleton: opens screens by name in the background, owns the two audio
// channels that play across screens (menu music, effects), keeps the selected hero's animation
// set once the main menu has loaded it, runs the shop's play-time clock and tells start-up and
// the main menu whether a player is logged in.
//
// It sits on a scene object with two AudioSources (first: menu music, second: effects). The
// first scene holding one makes it the kept `Instance()`; a copy in a later scene removes its
// own object when it wakes, so the first instance, its channels and its tasks live on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "game/state/local_state/save_records.h"

namespace engine {
class AudioSource;
struct AnimationSet;
}  // namespace engine

namespace game {

class SceneController : public engine::Component {
public:
    // The live instance, or null before the first scene holding one has woken.
    static SceneController* Instance();

    // Each starts the load task for its screen and returns at once.
    void loadMainScene();
    void loadShopScene();
    void loadGameTutorialScene();
    void loadMatchMakingScene();
    void loadHeroListScene();
    void loadCharScene();
    void loadRankingScene();
    void loadSettingScene();
    void loadFriendsScene();
    void loadProfileScene();
    void loadGameLoadingScene();
    void loadGameScene();
    void loadGameWithBotScene();
    void loadAuthScene();
    void loadLoadingScene();

    // The load task: loads `scene` in the background and lets it replace the open one in the
    // first frame after its loading reaches 0.9. Runs on the singleton, so it outlives the
    // screen that asked for it.
    engine::TaskHandle startLoadTask(std::string scene);

    // Builds the open scene again at once; its screen's set-up runs from the start.
    void reloadScene();

    // The stored login when there is one with isLogged set; otherwise opens the account screen
    // and gives none (the caller then stops its own work).
    std::optional<LocalAuthData> checkAuth();

    void setCurrentAnimator(std::shared_ptr<const engine::AnimationSet> set);
    const std::shared_ptr<const engine::AnimationSet>& getCurrentAnimator() const;
    engine::AudioSource* getAudioSource() const { return audioSource_; }
    engine::AudioSource* getEffectAudioSource() const { return effectAudioSource_; }

    // Adds a second to LocalShopTimer.TimePlayed every second for the rest of the run. The
    // singleton starts it when it wakes; later calls change nothing.
    void startTimePlayedTimer();

    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Task loadTask(std::string scene);
    engine::Task timePlayedTimer();

    engine::AudioSource* audioSource_ = nullptr;
    engine::AudioSource* effectAudioSource_ = nullptr;
    std::shared_ptr<const engine::AnimationSet> currentAnimator_;
    engine::TaskHandle timePlayed_;
};

}  // namespace game
