/*
 * Runs screen changes, the shared audio channels and the play-time clock from one component that
 * stays alive across scenes. awake decides whether this copy becomes the instance; start then
 * picks up the audio sources. The load methods hand a scene name to startLoadTask, whose task
 * steps once a frame until the scene is in. checkAuth joins the stored login to navigation, since
 * a failed check itself starts loading the account screen.
 */
#include "game/state/navigation/scene_controller.h"

#include "engine/animation_set.h"
#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "game/state/local_state/local_shop_timer.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/scene_names.h"

namespace game {

namespace {
SceneController*& instance() {
    static SceneController* live = nullptr;
    return live;
}
}  // namespace

SceneController* SceneController::Instance() {
    return instance();
}

void SceneController::awake() {
    // A surplus copy stops here, before it could take over the instance pointer or start a second
    // clock.
    if (!keepAsSingleton<SceneController>()) return;
    instance() = this;
    // The shop's countdowns are measured in time played from the moment the catalogue was
    // stored (shop_catalogue.h), and start-up stores it long before the shop opens: the clock
    // runs from the first screen, not from the first shop visit.
    startTimePlayedTimer();
}

void SceneController::start() {
    auto sources = gameObject().getComponents<engine::AudioSource>();
    if (sources.size() > 0) audioSource_ = sources[0];
    // Sources are told apart by their order on the object. With just one, it becomes the music
    // channel and the effects channel stays null, so callers must check.
    if (sources.size() > 1) effectAudioSource_ = sources[1];
    if (!effectAudioSource_) engine::logWarning("SceneController without its two audio sources");
}

void SceneController::onDestroy() {
    // A surplus copy can be destroyed too, and must not clear the pointer to the live one.
    if (instance() == this) instance() = nullptr;
}

engine::TaskHandle SceneController::startLoadTask(std::string scene) {
    return startTask(loadTask(std::move(scene)));
}

// scene is taken by value so that the coroutine keeps its own copy across the waits.
engine::Task SceneController::loadTask(std::string scene) {
    auto load = engine().scenes().loadAsync(scene, false);
    for (;;) {
        // The finished check comes first, so the task ends on the pass that sees the load done. At
        // progress 0.5 it only waits; at 0.93 it allows activation, and does so again each frame
        // until then.
        if (load->isDone()) co_return;
        if (load->progress() >= 0.9f) load->allowActivation();
        co_await engine::nextFrame();
    }
}

void SceneController::loadMainScene() {
    startLoadTask(scenes::kMainMenu);
}
void SceneController::loadShopScene() {
    startLoadTask(scenes::kShop);
}
void SceneController::loadGameTutorialScene() {
    startLoadTask(scenes::kGameTraining);
}
void SceneController::loadMatchMakingScene() {
    startLoadTask(scenes::kMatchMaking);
}
void SceneController::loadHeroListScene() {
    startLoadTask(scenes::kSelectChar);
}
void SceneController::loadCharScene() {
    startLoadTask(scenes::kCharacter);
}
void SceneController::loadRankingScene() {
    startLoadTask(scenes::kRanking);
}
void SceneController::loadSettingScene() {
    startLoadTask(scenes::kSetting);
}
void SceneController::loadFriendsScene() {
    startLoadTask(scenes::kFriends);
}
void SceneController::loadProfileScene() {
    startLoadTask(scenes::kProfile);
}
void SceneController::loadGameLoadingScene() {
    startLoadTask(scenes::kGameLoading);
}
void SceneController::loadGameScene() {
    startLoadTask(scenes::kGame);
}
void SceneController::loadGameWithBotScene() {
    startLoadTask(scenes::kGameWithBot);
}
void SceneController::loadAuthScene() {
    startLoadTask(scenes::kAuth);
}
void SceneController::loadLoadingScene() {
    startLoadTask(scenes::kFirstLoading);
}

void SceneController::reloadScene() {
    engine().scenes().reload();
}

std::optional<LocalAuthData> SceneController::checkAuth() {
    auto auth = LocalStorage::readAuthData();
    if (auth && auth->isLogged) return auth;
    loadAuthScene();
    return std::nullopt;
}

void SceneController::setCurrentAnimator(std::shared_ptr<const engine::AnimationSet> set) {
    currentAnimator_ = std::move(set);
}

const std::shared_ptr<const engine::AnimationSet>& SceneController::getCurrentAnimator() const {
    return currentAnimator_;
}

void SceneController::startTimePlayedTimer() {
    // Started once per run; a second start would count double.
    if (!timePlayed_.done()) return;
    // The kept handle is what a later call tests: the clock loop has no exit of its own, so done()
    // stays false while it runs.
    timePlayed_ = startTask(timePlayedTimer());
}

engine::Task SceneController::timePlayedTimer() {
    for (;;) {
        co_await engine::wait(1.0);
        ++LocalShopTimer::TimePlayed();
    }
}

}  // namespace game
