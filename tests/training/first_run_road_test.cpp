// A first run of the whole game against the real quorvi-server: the loading screen, the
// training match played to its end, registration on the account screen, and the main menu
// filled for the new account with its first tutorial hint.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input_field.h"
#include "game/screens/account/account_controller.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/local_server/local_server.h"
#include "tests/way_in/way_in_fixture.h"

namespace game::testing {
namespace {

class FirstRun : public WayIn {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.firstLine();
        Config config;
        config.mainUrl = server.apiUrl();
        config.webSiteUrl = server.baseUrl();
        config.internetCheckUrl = server.baseUrl() + "/";
        config.wsUrl = "ws://127.0.0.1:" + std::to_string(server.port()) + "/ws";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));
        AccountController::ShowRegistration() = false;
    }
    void fill(const char* field, const std::string& text) {
        auto* f = game.find<engine::InputField>(std::string("signUpCard/") + field);
        ASSERT_NE(f, nullptr) << field;
        f->setText(text);
    }

    fixtures::LocalServer server;
};

TEST_F(FirstRun, TrainingThenRegistrationThenTheFilledMenu) {
    ASSERT_TRUE(game.open("FirstLoading"));
    ASSERT_TRUE(until([&] { return game.sceneName() == "GameTraining"; })) << game.sceneName();
    game.runFrames(2);

    // The lesson, then the match to its end (game time runs as fast as frames do).
    game.press("generalSpeech");
    game.press("generalSpeech");
    for (int i = 0; i < 5; ++i)
        game.press("pullBtn");
    for (int i = 0; i < 7; ++i)
        game.press("generalSpeech");
    ASSERT_TRUE(game.runUntil([&] { return game.interactable("pullBtn"); }, 10));
    for (int i = 0; i < 20; ++i)
        game.press("pullBtn");
    game.runSeconds(33);
    ASSERT_TRUE(game.active("okBtn"));
    EXPECT_FALSE(LocalStorage::readAuthData());
    ASSERT_TRUE(game.press("okBtn"));

    ASSERT_TRUE(until([&] { return game.sceneName() == "Auth"; })) << game.sceneName();
    game.runFrames(2);
    ASSERT_TRUE(game.active("signUpPage"));
    fill("usernameInput", "newbie");
    fill("emailInput", "newbie@example.org");
    fill("passwordInput", "secret1");
    fill("rePasswordInput", "secret1");
    ASSERT_TRUE(game.press("registerBtn"));

    ASSERT_TRUE(until([&] { return menuFilled(); })) << game.sceneName();
    const auto auth = LocalStorage::readAuthData();
    ASSERT_TRUE(auth);
    EXPECT_TRUE(auth->isLogged);
    EXPECT_TRUE(auth->isFirstTime);
    EXPECT_EQ(game.text("username"), "newbie");
    EXPECT_TRUE(LocalStorage::readHerosData());
    EXPECT_TRUE(LocalStorage::readShopData());
    // A new account starts the menu's tutorial.
    const auto tutorial = LocalStorage::readTutorialStateData();
    ASSERT_TRUE(tutorial);
    EXPECT_FALSE(tutorial->isMainMenu);
    EXPECT_TRUE(until([&] { return game.active("generalSpeech"); }, 10));
}

}  // namespace
}  // namespace game::testing
