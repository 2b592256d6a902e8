/*
 * Runs the start-up requests one after another, each reply handler starting the next step, until
 * the menu is filled, another scene takes over or a warning popup ends the round. The request
 * handlers hold a weak copy of alive_ and test it before touching the component, while account
 * data from a good reply is stored either way. running_ marks a round in progress, so that the
 * popup's retry task does not start another beside it. Two flags in PlayerGameData, not in the
 * component, decide whether a round begins at the internet check or at the login test.
 */
#include "game/screens/startup/first_loading.h"

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/rules/levels.h"
#include "game/screens/startup/startup_rules.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_state.h"
#include "game/state/local_state/shop_catalogue.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"

namespace game {

namespace {
// HTTP's status for a missing or rejected login; refused() drops the stored login for this one
// alone.
constexpr int kUnauthorized = 401;
// How often the chain runs again by itself while its popup is up.
constexpr double kRetrySeconds = 5.0;
}  // namespace

void FirstLoading::readProperties(const engine::Properties& p) {
    p.ref("warningPopup", warningPopup_);
}

// May yield null this early; the later steps that need the controller look it up again.
void FirstLoading::start() {
    sceneController_ = SceneController::Instance();
}

// This is the one strong reference, so resetting it expires the weak copy in every request
// handler, and a late reply then leaves the component alone.
void FirstLoading::onDestroy() {
    alive_.reset();
}

// MainMenuFill is an interface and not a component type, so each component of the object is cast
// in turn. The result is null when the object or a matching component is absent, and callers test
// for that.
MainMenuFill* FirstLoading::menu() const {
    engine::GameObject* o = find("MainMenuController");
    if (!o) return nullptr;
    for (std::size_t i = 0; i < o->componentCount(); ++i)
        if (auto* fill = dynamic_cast<MainMenuFill*>(o->component(i))) return fill;
    return nullptr;
}

// Does not test running_ itself: a caller that could overlap a round, as retryWhileShown could,
// has to check it first.
void FirstLoading::getPlayerData() {
    running_ = true;
    // The version check passed earlier in this run: what is left starts at the login test.
    if (!PlayerGameData::IsFirstTime() && PlayerGameData::IsStartupUnfinished()) {
        // Example: the version check passed and the hero request then failed. IsFirstTime is false
        // and IsStartupUnfinished true, so the next round enters here and skips both checks and
        // the clearing of the save files.
        loginTest();
        return;
    }
    internetCheck(Then::FullStart);
}

// Leaves running_ as it is. If a check fails, the popup's retry task continues with the full chain
// of getPlayerData.
void FirstLoading::checkInternetConnection() {
    internetCheck(Then::VersionOnly);
}

void FirstLoading::internetCheck(Then then) {
    // The answer comes back through the frame's queue, after this screen may have closed.
    std::weak_ptr<bool> alive = alive_;
    platform::fetchPageStartLater(Config::current().internetCheckUrl, engine().poster(),
                                  [alive, this, then](std::string page) {
                                      if (alive.expired()) return;
                                      if (!startup::pageProvesInternet(page)) {
                                          showInternetPopup();
                                          return;
                                      }
                                      versionCheck(then);
                                  });
}

void FirstLoading::versionCheck(Then then) {
    std::weak_ptr<bool> alive = alive_;
    // Captures the raw this, so both handlers call it only after their alive test.
    auto next = [this, then](int code) {
        if (then == Then::FullStart)
            onGetVersionCB(code);
        else
            onGetVersionOnlyCB(code);
    };
    WebApi::post<VersionCheckResponse>(
        endpoints::kVersionCheck,
        VersionCheckBody{platform::applicationVersion(), platform::deviceId()},
        [this, alive, next](VersionCheckResponse reply) {
            if (alive.expired()) return;
            const auto outcome = startup::versionOutcome(reply);
            if (!outcome.logLine.empty()) engine::logWarning(outcome.logLine);
            // The popup comes before next() because showPopup is what ends the round on Stop;
            // onGetVersionCB does nothing with that code.
            if (outcome.popup) showPopup(outcome.popup->title, outcome.popup->message);
            next(static_cast<int>(outcome.result));
        },
        [this, alive, next](WebApiError error) {
            if (alive.expired()) return;
            engine::logError(error.detail);
            showErrorPopup(error.message);
            // A request without a reply counts as Stop (500), so the version-only path hides the
            // hero figure for it too.
            next(static_cast<int>(startup::VersionResult::Stop));
        },
        kRetryThreeTimes);
}

// Handles 200 (Play) and 100 (FirstRun). Stop falls through both branches, its popup having
// already cleared running_.
void FirstLoading::onGetVersionCB(int code) {
    if (!sceneController_) sceneController_ = SceneController::Instance();
    if (code == static_cast<int>(startup::VersionResult::Play)) {
        PlayerGameData::IsFirstTime() = false;
        PlayerGameData::IsStartupUnfinished() = true;
        LocalTempBattleData::ClearData();
        // Cleared here and not in loginTest, so that a resumed round keeps the files.
        LocalStorage::clearData();
        loginTest();
    } else if (code == static_cast<int>(startup::VersionResult::FirstRun)) {
        running_ = false;
        if (!sceneController_) return;
        sceneController_->loadGameTutorialScene();
        if (auto* music = sceneController_->getAudioSource()) music->stop();
    }
}

void FirstLoading::loginTest() {
    if (!sceneController_) sceneController_ = SceneController::Instance();
    if (!sceneController_) {
        running_ = false;
        engine::logError("Start-up needs the scene navigation");
        return;
    }
    auto login = sceneController_->checkAuth();
    if (!login) {
        // No popup follows on this path, so running_ has to be cleared here.
        running_ = false;
        return;  // the account screen is on its way
    }
    // Kept in the component because applySettings reads isFirstTime from it several replies later.
    localData_ = *login;
    loadProfile();
}

// Unlike onGetVersionCB, a pass here leaves the save files and IsStartupUnfinished untouched and
// starts no further step.
void FirstLoading::onGetVersionOnlyCB(int code) {
    if (code == static_cast<int>(startup::VersionResult::Play)) {
        PlayerGameData::IsFirstTime() = false;
    } else if (auto* m = menu()) {
        m->hideCharacter();
    }
}

void FirstLoading::loadProfile() {
    std::weak_ptr<bool> alive = alive_;
    WebApi::get<ProfileResponse>(
        endpoints::kProfile,
        [this, alive](ProfileResponse reply) {
            // A player always has a name: a reply without one carries no player.
            const bool success = reply.ok() && !reply.player.username.empty();
            if (!success) {
                // Once the screen is gone a refusal changes nothing: neither the save files nor
                // the stored login are cleared.
                if (!alive.expired()) refused(reply.status, reply.message);
                return;
            }
            // Stored before the alive test, so a reply that arrives after the screen closed still
            // updates the save file; only the next request is dropped.
            LocalStorage::savePlayerData([] {}, reply.player);
            if (!alive.expired()) loadHeroes();
        },
        [this, alive](WebApiError error) {
            if (!alive.expired()) failed(error);
        },
        kRetryThreeTimes);
}

void FirstLoading::loadHeroes() {
    std::weak_ptr<bool> alive = alive_;
    WebApi::get<HeroResponse>(
        endpoints::kHero,
        [this, alive](HeroResponse reply) {
            // An empty hero list counts as a refusal even in an accepted reply. refused() then
            // clears the save files, and the next round fetches the profile again from the login
            // test on.
            if (!reply.ok() || reply.heros.empty()) {
                if (!alive.expired()) refused(reply.status, reply.message);
                return;
            }
            LocalStorage::saveHerosData([] {}, reply.heros);
            if (!alive.expired()) loadShop();
        },
        [this, alive](WebApiError error) {
            if (!alive.expired()) failed(error);
        },
        kRetryThreeTimes);
}

void FirstLoading::loadShop() {
    std::weak_ptr<bool> alive = alive_;
    WebApi::get<ShopResponse>(
        endpoints::kShop,
        [this, alive](ShopResponse reply) {
            // Only the gems list decides whether the catalogue is usable; other empty lists do not
            // stop the chain here.
            if (!reply.ok() || reply.gems.empty()) {
                if (!alive.expired()) refused(reply.status, reply.message);
                return;
            }
            storeShopCatalogue(reply, [] {});
            if (!alive.expired()) applySettings();
        },
        [this, alive](WebApiError error) {
            if (!alive.expired()) failed(error);
        },
        kRetryThreeTimes);
}

void FirstLoading::applySettings() {
    LocalStorage::readSettingDataAsync([this](std::optional<LocalSettingData> settings) {
        // Both ways: a sound switched back on in an earlier run is heard again.
        engine().setAudioPaused(settings && settings->isMuted);
        const auto stored = LocalStorage::readPlayerData();
        // The tutorial state is created, with all four flags false, only for a login marked as
        // first time whose profile still has its starting level, xp and coins. The last test keeps
        // an existing state from being overwritten.
        if (localData_.isFirstTime && stored &&
            rules::isStartingProfile(stored->player.level, stored->player.xp,
                                     stored->player.coin) &&
            !LocalStorage::readTutorialStateData())
            LocalStorage::saveTutorialStateData([] {}, false, false, false, false);
        // From here on a new getPlayerData starts at the internet check again.
        PlayerGameData::IsStartupUnfinished() = false;
        running_ = false;
        retry_.stop();
        // A round run again by itself got through: its popup goes.
        const bool recovered = warningPopup_ && warningPopup_->isShown();
        // The shown state was read into recovered before hiding, because the menu step below still
        // needs it.
        if (recovered) warningPopup_->hide();
        if (auto* m = menu()) {
            // Runs after any popup that was up, including those that never hid the figure, so it
            // can be called without a hideCharacter before it.
            if (recovered) m->showCharacterAgain();
            m->loadMainUi(stored.value_or(LocalPlayerData{}));
        }
    });
}

// Status 401 clears the save files and the login; any other status clears the files only. The
// PlayerGameData flags stay, so the next round in this run starts at the login test.
void FirstLoading::refused(int status, const std::string& message) {
    LocalStorage::clearData();
    if (status == kUnauthorized) LocalStorage::clearAuthData();
    engine::logWarning(message);
    showSoftErrorPopup(message);
}

// Keeps the save files and the login, unlike refused(): without a reply nothing is known against
// them. The detail goes to the log, the shorter message to the player.
void FirstLoading::failed(const WebApiError& error) {
    engine::logError(error.detail);
    showErrorPopup(error.message);
}

void FirstLoading::showInternetPopup() {
    const auto text = startup::noInternetPopup();
    showPopup(text.title, text.message);
    if (auto* m = menu()) m->hideCharacter();
}

void FirstLoading::showErrorPopup(const std::string& error) {
    const auto text = startup::errorPopup(Config::current().supportEmail, error);
    showPopup(text.title, text.message);
}

void FirstLoading::showSoftErrorPopup(const std::string& message) {
    const auto text = startup::softErrorPopup(message);
    showPopup(text.title, text.message);
}

// The common end of a failed round, so running_ is cleared before either early return. If a retry
// fails for a different reason, the popup keeps its first text and its running retry task; only a
// newly shown popup starts a new task.
void FirstLoading::showPopup(const std::string& title, const std::string& message) {
    running_ = false;
    if (!warningPopup_) {
        engine::logError("Start-up has no warning popup: " + title);
        return;
    }
    // A round run again by itself leaves the popup that is up as it is.
    if (warningPopup_->isShown()) return;
    furniture::playSound(engine(), furniture::kWarningSound);
    warningPopup_->show(title, message, [this] { warningOkBtnClick(); });
    warningPopup_->onBack([this] { askToQuit(); });
    retry_.stop();
    retry_ = startTask(retryWhileShown());
}

// With the popup shown at 0 s, it tries at 5 s. If that round is still out at 10 s, running_ is
// true and the turn is skipped until 15 s. The task ends by itself once the popup is no longer
// shown.
engine::Task FirstLoading::retryWhileShown() {
    for (;;) {
        co_await engine::wait(kRetrySeconds);
        if (!warningPopup_ || !warningPopup_->isShown()) co_return;
        if (!running_) getPlayerData();
    }
}

// Without a confirm popup in the scene, Back quits at once instead of asking.
void FirstLoading::askToQuit() {
    engine::GameObject* o = find("errorPopup");
    auto* confirm = o ? o->getComponent<furniture::ConfirmPopup>() : nullptr;
    if (!confirm) {
        platform::quitApplication();
        return;
    }
    furniture::playSound(engine(), furniture::kWarningSound);
    // No leaves the start-up popup up, still retrying.
    confirm->ask("Do You Want To Quit Quorvi?", "", {"Yes", [] { platform::quitApplication(); }},
                 {"No", [] {}});
}

void FirstLoading::warningOkBtnClick() {
    // The popup has played the click and closed itself.
    retry_.stop();
    if (!sceneController_) sceneController_ = SceneController::Instance();
    if (sceneController_) sceneController_->reloadScene();
}

}  // namespace game
