// The account screen against the real quorvi-server: register, log out, log in again, and the
// server's own refusals shown to the player.
#include <gtest/gtest.h>

#include <memory>

#include "account_fixture.h"
#include "game/state/config/config.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/local_server/local_server.h"

namespace game::testing {
namespace {

// Plays a whole account history through the headless screen and a running local server:
// registration, a refused second registration, a wrong password, then a good login. The fixture
// points the process-wide Config and WebApi client at that server for the length of one test and
// resets both afterwards. A test fills a page's fields, presses its button and waits for the main
// menu or the popup, then checks the scene and the login file, which carries the result from step
// to step.
class AccountAgainstServer : public ::testing::Test {
protected:
    AccountAgainstServer() : game_({.setup = registerAccountForTests}) {
        Config config;
        config.mainUrl = server_.apiUrl();
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_.engine().poster()));
    }
    ~AccountAgainstServer() override {
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }
    // A fatal failure here makes googletest skip the test body, so a server that did not start is
    // reported once with its first output line.
    void SetUp() override { ASSERT_TRUE(server_.running()) << server_.firstLine(); }

    // The assertion returns from this helper only: a missing field is recorded as a failure while
    // the calling test goes on.
    void fill(bool signUp, const char* field, const std::string& text) {
        auto* f = game_.find<engine::InputField>(inPage(signUp, field));
        ASSERT_NE(f, nullptr) << field;
        f->setText(text);
    }
    // Either outcome ends the wait, so a refusal does not run into the timeout; the caller must
    // still check which one came.
    bool waitForMenuOrPopup() {
        return pumpUntil(
            game_, [&] { return game_.sceneName() == "MainMenu" || game_.active("warningPopup"); });
    }

    // Members are destroyed in reverse, so the game goes before its data directory and the server.
    fixtures::LocalServer server_;
    TempDataDir dir_;
    engine::Harness game_;
};

TEST_F(AccountAgainstServer, RegisterThenLogOutAndLogInAgain) {
    AccountController::ShowRegistration() = true;
    ASSERT_TRUE(game_.open("Auth"));
    fill(true, "usernameInput", "ann");
    fill(true, "emailInput", "ann@example.org");
    fill(true, "passwordInput", "secret1");
    fill(true, "rePasswordInput", "secret1");
    game_.press("registerBtn");
    ASSERT_TRUE(waitForMenuOrPopup());
    ASSERT_EQ(game_.sceneName(), "MainMenu") << game_.text("warningPopup/Frame/message");
    const auto registered = LocalStorage::readAuthData();
    ASSERT_TRUE(registered);
    EXPECT_TRUE(registered->isLogged);
    EXPECT_TRUE(registered->isFirstTime);

    // The same name cannot be taken twice: the server says why.
    AccountController::ShowRegistration() = true;
    ASSERT_TRUE(game_.open("Auth"));
    // Opening the screen has deleted the login that the first registration stored.
    EXPECT_FALSE(LocalStorage::readAuthData());
    fill(true, "usernameInput", "ann");
    fill(true, "passwordInput", "other1");
    fill(true, "rePasswordInput", "other1");
    game_.press("registerBtn");
    ASSERT_TRUE(waitForMenuOrPopup());
    EXPECT_EQ(game_.sceneName(), "Auth");
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooopss!");
    EXPECT_FALSE(game_.text("warningPopup/Frame/message").empty());
    game_.press("warningPopup/Frame/okBtn");

    game_.press("goToLoginBtn");
    fill(false, "usernameInput", "ann");
    fill(false, "passwordInput", "not-it");
    game_.press("logInBtn");
    ASSERT_TRUE(waitForMenuOrPopup());
    EXPECT_EQ(game_.text("warningPopup/Frame/message"), "Wrong username or password");
    game_.press("warningPopup/Frame/okBtn");

    // Only the password is filled again: the username typed before the refusal is still in its
    // field.
    fill(false, "passwordInput", "secret1");
    game_.press("logInBtn");
    ASSERT_TRUE(waitForMenuOrPopup());
    ASSERT_EQ(game_.sceneName(), "MainMenu");
    const auto login = LocalStorage::readAuthData();
    ASSERT_TRUE(login);
    EXPECT_NE(login->token, registered->token);
}

}  // namespace
}  // namespace game::testing
