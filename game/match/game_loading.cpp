/*
 * Draws the versus card, then loads the bot match scene, at once or, for a replay, after the web
 * API has granted a new battle. start() chooses the route from the play-again flag, and both
 * routes meet in loadTask(), which advances once a frame. A refused or failed request ends in
 * backToMenu() instead. The reply handlers hold a weak pointer to alive_, so they can tell whether
 * this component still exists before they use it.
 */
#include "game/match/game_loading.h"

#include <cmath>
#include <string>

#include "engine/audio_source.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/paying_request.h"
#include "game/state/web_api/web_api.h"

namespace game {

void GameLoading::start() {
    sceneController_ = SceneController::Instance();
    showPlayersHero();
    if (auto* o = find("loadingNumberText")) loadingNumberText_ = o->getComponent<engine::Text>();
    if (!PlayerBattleStatus::IsPlayAgain()) {
        load_ = startTask(loadTask());
        return;
    }
    // Cleared before the request goes out, so the next visit to this screen loads directly unless
    // play-again is set anew.
    PlayerBattleStatus::IsPlayAgain() = false;
    requestReplay();
}

// The versus card: the player's own hero against the bot, whose hero is drawn only when the
// match opens (the card's question mark stands for it).
void GameLoading::showPlayersHero() {
    const auto stored = LocalStorage::readPlayerData();
    // Without a stored profile or a known hero key the portrait stays as the scene has it.
    if (!stored || !heroIndex(stored->player.heroName)) return;
    if (engine::GameObject* you = find("you"))
        if (auto* portrait = you->getComponent<engine::Image>())
            portrait->setSprite("heroes/" + stored->player.heroName + "/portrait");
}

void GameLoading::requestReplay() {
    const auto settings = LocalStorage::readSettingData();
    // With no stored settings the battle is requested with hard mode off.
    GameStartedData body{{}, {}, settings && settings->isHardMode, 0};
    std::weak_ptr<bool> alive = alive_;
    WebApi::pay<GameStartedResponse>(
        endpoints::kGameStarted, body,
        [this, alive](GameStartedResponse reply) {
            if (!reply.ok()) {
                engine::logWarning(reply.message);
                if (!alive.expired()) backToMenu(reply.message);
                return;
            }
            // The battle's id and its empty booster list are stored before the load starts, and
            // even when the screen has already gone.
            LocalTempBattleData::BattleId() = reply.battleId;
            LocalTempBattleData::Boosters() = std::vector<std::int32_t>{};
            if (!alive.expired()) load_ = startTask(loadTask());
        },
        [this, alive](WebApiError error) {
            engine::logError(error.detail);
            if (!alive.expired())
                backToMenu(error.outcomeUnknown ? kNoAnswerMessage : error.message);
        });
}

void GameLoading::backToMenu(const std::string& message) {
    // The screen has no way back of its own: the warning's OK is it.
    furniture::playSound(engine(), furniture::kWarningSound);
    auto leave = [this] {
        if (sceneController_) sceneController_->loadMainScene();
    };
    if (auto* popup = findComponent<furniture::WarningPopup>("warningPopup"))
        popup->show("Ooops!", message, leave);
    else
        leave();
}

engine::Task GameLoading::loadTask() {
    auto load = engine().scenes().loadAsync(scenes::kGameWithBot);
    while (!load->isDone()) {
        const float progress = load->progress();
        // Below 0.9 the figure is rounded to the nearest percent, so 0.456 shows 46%; from 0.9 on
        // it jumps to 100%.
        if (progress < 0.9f) {
            if (loadingNumberText_)
                loadingNumberText_->setText(
                    std::to_string(static_cast<int>(std::lround(progress * 100))) + "%");
        } else {
            if (loadingNumberText_) loadingNumberText_->setText("100%");
            // The loop goes on until the load reports done, so this branch can run on several
            // frames.
            load->allowActivation();
            if (sceneController_)
                if (engine::AudioSource* music = sceneController_->getAudioSource()) music->stop();
        }
        co_await engine::nextFrame();
    }
}

void GameLoading::onDestroy() {
    // Expires the weak pointers that pending replies hold, so they skip the load or the popup.
    alive_.reset();
}

}  // namespace game
