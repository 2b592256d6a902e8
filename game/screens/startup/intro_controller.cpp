#include "game/screens/startup/intro_controller.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "game/screens/startup/startup_rules.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/scene_names.h"
#include "platform/device/device.h"

namespace game {

void IntroController::start() {
    // The stored mute holds from the first screen on, also for a run that the connection takes
    // into a battle before start-up's own settings step.
    if (const auto settings = LocalStorage::readSettingData(); settings && settings->isMuted)
        engine().setAudioPaused(true);
    loadingNumber_ = findComponent<engine::Text>("loadingNumber");
    loadingBar_ = findComponent<engine::Image>("loadingBar");
    if (auto* version = findComponent<engine::Text>("versionText"))
        version->setText("v" + platform::applicationVersion());
    show(0);
    load_ = startTask(load());
}

void IntroController::show(float progress) {
    const std::string text = startup::loadingPercentText(progress);
    if (loadingNumber_) loadingNumber_->setText(text);
    if (loadingBar_) loadingBar_->setFillAmount(std::atoi(text.c_str()) / 100.0f);
}

engine::Task IntroController::load() {
    // The second before the load counts as its first part, so that the bar moves from the
    // start; it stops short of the load's own 0.9, which alone shows "100%".
    constexpr double kWait = 1.0;
    constexpr float kWaitShare = 0.8f;
    const double begin = engine().time();
    for (double waited = 0; waited < kWait; waited = engine().time() - begin) {
        show(kWaitShare * static_cast<float>(waited / kWait));
        co_await engine::nextFrame();
    }
    auto menu = engine().scenes().loadAsync(scenes::kMainMenu);
    while (!menu->isDone()) {
        show(std::max(kWaitShare, menu->progress()));
        if (menu->progress() >= 0.9f) menu->allowActivation();
        co_await engine::nextFrame();
    }
}

}  // namespace game
