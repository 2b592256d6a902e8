// The account screen's controller (scene "Auth"): log in to an account or register a new one.
// Both pages answer with a bearer token, which is stored as the login before the main menu
// opens; the main menu's start-up then loads the account's profile.
//
// Opening the screen always logs the player out: the login and every save file of the
// previous account are deleted. The two pages hold fields of the same names ("usernameInput",
// "passwordInput", and on the registration page "rePasswordInput" and "emailInput"), so a
// field is always looked up inside the page on view. Enter sends the page on view, Tab moves
// to its next field. What was typed never reaches the log.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"

namespace engine {
class AudioSource;
class Button;
class InputField;
}  // namespace engine

namespace game {

namespace furniture {
class WarningPopup;
}
class SceneController;
struct LoginResponse;

class AccountController : public engine::Component {
public:
    // The page that shows when the screen opens next: set by the training match, whose
    // player has no account yet, so that registration comes first. Read once and cleared.
    static bool& ShowRegistration();

    void onLoginBtnClicked();
    void onRegisterBtnClicked();
    void goToLogin();
    void goToRegister();
    void showSoftErrorPopup(const std::string& message);
    void showErrorPopup();

    bool isLoginPageShown() const;

    void readProperties(const engine::Properties& p) override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::GameObject* shownPage() const;
    engine::InputField* field(const char* name) const;
    std::string textOf(const char* name) const;
    void moveFocus();
    void submitShownPage();
    // A sending button: non-interactable, its label swapped for a spinner, until the answer.
    static void setSending(engine::Button* button, bool sending);
    // Handles the answer to a login or registration; `screen` is null once the screen closed.
    static void onAnswer(const LoginResponse& reply, bool login, AccountController* screen);
    static void onFailure(const std::string& error, bool login, AccountController* screen);
    engine::Button* sendButton(bool login) const { return login ? logInBtn_ : registerBtn_; }
    void onLoginComplete();
    void play(engine::AudioSource* sound);

    engine::GameObject* signInPage_ = nullptr;
    engine::GameObject* signUpPage_ = nullptr;
    engine::Button* logInBtn_ = nullptr;
    engine::Button* registerBtn_ = nullptr;
    engine::Button* goToLoginBtn_ = nullptr;
    engine::Button* goToRegisterBtn_ = nullptr;
    engine::Button* socialBtnA_ = nullptr;
    engine::Button* socialBtnB_ = nullptr;
    furniture::WarningPopup* warningPopup_ = nullptr;

    engine::AudioSource* clickSound_ = nullptr;
    engine::AudioSource* warningSound_ = nullptr;
    SceneController* sceneController_ = nullptr;
    // Lets an answer that arrives after the screen closed know it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
