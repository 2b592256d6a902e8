/*
 * Runs the login and registration pages: start() wipes what the last account left on the device,
 * picks the page and wires the buttons. Clicks and Enter end in the same two handlers, which read
 * the fields of the page on view, lock their button and post to the web API. Answers return
 * through the static onAnswer() and onFailure(), which get a null screen once onDestroy() has
 * dropped alive_. A usable answer is stored as the login, and the callback of that store leads to
 * onLoginComplete(), which connects and loads the main scene; a refusal or failure shows a popup
 * and unlocks the button.
 */
#include "game/screens/account/account_controller.h"

#include <array>

#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "game/furniture/popup.h"
#include "game/furniture/sounds.h"
#include "game/online/connection/connection.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/web_api.h"
#include "platform/device/device.h"

namespace game {

namespace {

constexpr const char* kUsername = "usernameInput";
constexpr const char* kPassword = "passwordInput";
constexpr const char* kRePassword = "rePasswordInput";
constexpr const char* kEmail = "emailInput";
// The order Tab walks through a page; a page skips the fields it does not hold.
constexpr std::array<const char*, 4> kFieldOrder = {kUsername, kEmail, kPassword, kRePassword};

constexpr const char* kSoftTitle = "Ooopss!";
constexpr const char* kErrorTitle = "Oops!!!!\nSomething Went Wrong";
constexpr const char* kErrorMessage = "Dont Panic! Just Contact us & Report Your Problem";
constexpr const char* kMismatch = "your password doesn't match with repeated password";

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

// Null for a missing object or one without a sound; play() skips null, so such a scene is merely
// silent.
engine::AudioSource* soundOf(engine::GameObject* object) {
    return object ? object->getComponent<engine::AudioSource>() : nullptr;
}

// Does nothing when the page lacks the field, so start() can ask for both password names on both
// pages.
void mask(engine::GameObject* page, const char* name) {
    engine::GameObject* o = page ? page->findChild(name) : nullptr;
    if (auto* f = o ? o->getComponent<engine::InputField>() : nullptr) f->setMasked(true);
}

}  // namespace

// The flag lives outside any instance, so it can be set before this screen exists.
bool& AccountController::ShowRegistration() {
    static bool registration = false;
    return registration;
}

void AccountController::readProperties(const engine::Properties& p) {
    p.ref("signInPage", signInPage_);
    p.ref("signUpPage", signUpPage_);
    p.ref("logInBtn", logInBtn_);
    p.ref("registerBtn", registerBtn_);
    p.ref("goToLoginBtn", goToLoginBtn_);
    p.ref("goToRegisterBtn", goToRegisterBtn_);
    p.ref("socialBtnA", socialBtnA_);
    p.ref("socialBtnB", socialBtnB_);
    p.ref("warningPopup", warningPopup_);
}

void AccountController::start() {
    sceneController_ = SceneController::Instance();
    clickSound_ = soundOf(find(furniture::kClickSound));
    warningSound_ = soundOf(find(furniture::kWarningSound));

    // Whoever reaches this screen is logged out, with nothing of the last account left. A
    // login file that cannot be read is damage rather than a logout: the device's settings
    // stay as the player left them.
    const bool damagedLogin = LocalStorage::authFileDamaged();
    LocalStorage::clearData();
    if (!damagedLogin) LocalStorage::clearSetting();
    LocalStorage::clearAuthData();
    LocalTempBattleData::ClearData();
    PlayerBattleStatus::ClearData();
    PlayerGameData::IsFirstTime() = true;

    for (engine::GameObject* page : {signInPage_, signUpPage_}) {
        mask(page, kPassword);
        mask(page, kRePassword);
    }
    // Copied by value before the reset below, since ShowRegistration() hands out a reference to
    // the flag itself.
    const bool registration = ShowRegistration();
    ShowRegistration() = false;
    setActive(signInPage_, !registration);
    setActive(signUpPage_, registration);

    if (logInBtn_) logInBtn_->onClick().replace([this] { onLoginBtnClicked(); });
    if (registerBtn_) registerBtn_->onClick().replace([this] { onRegisterBtnClicked(); });
    if (goToLoginBtn_) goToLoginBtn_->onClick().replace([this] { goToLogin(); });
    if (goToRegisterBtn_) goToRegisterBtn_->onClick().replace([this] { goToRegister(); });
    for (engine::Button* social : {socialBtnA_, socialBtnB_})
        if (social) social->onClick().replace([this] { play(clickSound_); });
}

void AccountController::onDestroy() {
    // Drops the only owning pointer: the weak copies held by requests still out expire, and their
    // answers pass null instead of this.
    alive_.reset();
}

// ----------------------------------------------------------------------------------------------
// Keys: Enter sends, Tab walks the fields of the page on view

void AccountController::update() {
    const engine::Input& in = input();
    if (warningPopup_ && warningPopup_->isShown()) {
        if (in.keyPressed(engine::Key::Enter)) warningPopup_->okButton()->click();
        // Leaves even in the frame whose Enter pressed OK, so that one key press cannot close the
        // popup and also send the page behind it.
        return;
    }
    if (in.keyPressed(engine::Key::Tab)) moveFocus();
    // A focused field has already taken the Enter (and lost its focus); the page is sent once.
    if (in.keyPressed(engine::Key::Enter)) submitShownPage();
}

// Collects the fields the page on view really holds, then steps from the focused one to the next,
// wrapping at the end. With username and password only, focus on password (index 1) gives (1 + 1)
// % 2 = 0, the username again. With no field focused, the first one is taken.
void AccountController::moveFocus() {
    std::vector<engine::InputField*> fields;
    for (const char* name : kFieldOrder)
        if (engine::InputField* f = field(name)) fields.push_back(f);
    if (fields.empty()) return;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->focused()) next = (i + 1) % fields.size();
    fields[next]->focus();
}

void AccountController::submitShownPage() {
    engine::Button* button = isLoginPageShown() ? logInBtn_ : registerBtn_;
    // A request still out keeps its button non-interactable: Enter cannot send it twice.
    if (!button || !button->interactable()) return;
    if (isLoginPageShown())
        onLoginBtnClicked();
    else
        onRegisterBtnClicked();
}

bool AccountController::isLoginPageShown() const {
    return signInPage_ && signInPage_->activeSelf();
}

// Whenever the login page is not active, the registration page counts as shown; the result can be
// null, which field() allows for.
engine::GameObject* AccountController::shownPage() const {
    return isLoginPageShown() ? signInPage_ : signUpPage_;
}

engine::InputField* AccountController::field(const char* name) const {
    engine::GameObject* page = shownPage();
    engine::GameObject* o = page ? page->findChild(name) : nullptr;
    return o ? o->getComponent<engine::InputField>() : nullptr;
}

// A field the page does not hold reads as empty text, the same as one left blank.
std::string AccountController::textOf(const char* name) const {
    engine::InputField* f = field(name);
    return f ? f->text() : std::string();
}

// ----------------------------------------------------------------------------------------------
// Pages

void AccountController::goToLogin() {
    play(clickSound_);
    setActive(signInPage_, true);
    setActive(signUpPage_, false);
    mask(signInPage_, kPassword);
}

void AccountController::goToRegister() {
    play(clickSound_);
    setActive(signInPage_, false);
    setActive(signUpPage_, true);
}

// ----------------------------------------------------------------------------------------------
// Sending

void AccountController::onLoginBtnClicked() {
    play(clickSound_);
    // Sent as typed: only the web API judges a name or password.
    loggedUser body{textOf(kUsername), textOf(kPassword), platform::deviceId()};
    setSending(logInBtn_, true);
    // The callbacks carry their own weak copy, because reading alive_ through this would already
    // touch a destroyed screen. They test it when the answer arrives, not when the request is
    // sent.
    std::weak_ptr<bool> alive = alive_;
    WebApi::post<LoginResponse>(
        endpoints::kLogin, body,
        [this, alive](LoginResponse reply) {
            onAnswer(reply, true, alive.expired() ? nullptr : this);
        },
        [this, alive](WebApiError error) {
            onFailure(error.detail, true, alive.expired() ? nullptr : this);
        });
}

void AccountController::onRegisterBtnClicked() {
    play(clickSound_);
    registeredUser body{platform::deviceId(), textOf(kUsername), textOf(kPassword), "", ""};
    // Compared before the button is locked, so a mismatch sends nothing and leaves the page ready
    // for another try. Two empty passwords do match and go out for the web API to judge.
    if (body.password != textOf(kRePassword)) {
        showSoftErrorPopup(kMismatch);
        return;
    }
    body.email = textOf(kEmail);
    setSending(registerBtn_, true);
    std::weak_ptr<bool> alive = alive_;
    WebApi::post<LoginResponse>(
        endpoints::kRegister, body,
        [this, alive](LoginResponse reply) {
            onAnswer(reply, false, alive.expired() ? nullptr : this);
        },
        [this, alive](WebApiError error) {
            onFailure(error.detail, false, alive.expired() ? nullptr : this);
        });
}

// Static, so that it can run without a screen: a refusal is then only logged, and a good login is
// stored without loading a scene. On success the button stays locked with its spinner, because the
// main scene is about to replace this one; only the refusal path unlocks it.
void AccountController::onAnswer(const LoginResponse& reply, bool login,
                                 AccountController* screen) {
    if (!reply.ok() || reply.token.empty()) {
        // A "success" without a token would store a login that no request can use.
        const std::string message = reply.ok() ? "The server sent no login" : reply.message;
        engine::logInfo(message);
        if (!screen) return;
        screen->showSoftErrorPopup(message);
        setSending(screen->sendButton(login), false);
        return;
    }
    // The login belongs to the account: it is stored even when the screen has closed.
    LocalStorage::saveAuthData(
        [screen] {
            if (screen) screen->onLoginComplete();
        },
        reply.token, true, true, false);
}

// The detail goes to the log alone; the player sees the fixed text of showErrorPopup().
void AccountController::onFailure(const std::string& error, bool login, AccountController* screen) {
    engine::logError(error);
    if (!screen) return;
    screen->showErrorPopup();
    setSending(screen->sendButton(login), false);
}

// Drops the hero selection left from before this login, then starts the connection ahead of the
// scene change. The scene controller is asked for again if there was none when start() ran.
void AccountController::onLoginComplete() {
    PlayerSelectedHero::ClearData();
    if (Connection* connection = Connection::Instance()) connection->connectToServer();
    if (sceneController_)
        sceneController_->loadMainScene();
    else if (SceneController* nav = SceneController::Instance())
        nav->loadMainScene();
}

// The interactable flag doubles as the mark of a request in flight, which submitShownPage()
// checks. Each call with true therefore needs one with false on every path that keeps the screen
// open, or the page can no longer be sent. A button without a spinner or label child is still
// locked.
void AccountController::setSending(engine::Button* button, bool sending) {
    if (!button) return;
    button->setInteractable(!sending);
    engine::GameObject& face = button->gameObject();
    setActive(face.findChild("spinner"), sending);
    setActive(face.findChild("label"), !sending);
}

// ----------------------------------------------------------------------------------------------
// Popups

void AccountController::showSoftErrorPopup(const std::string& message) {
    play(warningSound_);
    if (warningPopup_) warningPopup_->show(kSoftTitle, message);
}

void AccountController::showErrorPopup() {
    play(warningSound_);
    if (warningPopup_) warningPopup_->show(kErrorTitle, kErrorMessage);
}

void AccountController::play(engine::AudioSource* sound) {
    if (sound) sound->play();
}

}  // namespace game
