// The account screen against a scripted web API: what opening it deletes, the two pages, what
// is sent and when, and how answers and failures come back to the player.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account_fixture.h"
#include "engine/audio_source.h"

namespace game::testing {
namespace {

// Runs the account screen headless against a scripted server whose answers, delays and dropped
// connections each test sets before it presses a button. Input goes in as presses, typed text and
// keys; the results are read from the widgets, the scene name, the save files, the captured log
// and the list of requests the server received. Replies arrive only while the game is pumped, so
// tests wait on a condition before they check an answer. The flag that picks the first page is
// static and is used up by an opening, so it is set anew for each opening that should show
// registration.
constexpr const char* kLogin = "/api/auth/login";
constexpr const char* kRegister = "/api/auth/register";

class AccountScreen : public ::testing::Test {
protected:
    // The flag outlives a fixture, so it is cleared here for tests that open the screen without
    // choosing a page.
    AccountScreen() : game_({.setup = registerAccountForTests}), api_(game_) {
        AccountController::ShowRegistration() = false;
    }

    bool openOn(bool registration) {
        AccountController::ShowRegistration() = registration;
        return game_.open("Auth");
    }
    // Pressing the field first gives it the focus, so the text takes the same path as a player's
    // typing.
    void typeInto(const std::string& field, const std::string& text) {
        game_.press(field);
        game_.type(text);
    }
    // Counts exact matches of the request target, so a request to another route does not add to
    // the number.
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : api_.server.requests())
            if (r.target == path) ++n;
        return n;
    }

    // The order matters: api_ is built from game_, and the log capture is made before the game and
    // outlives it, so lines logged while the game starts or shuts down fall inside its life.
    TempDataDir dir_;
    engine::LogCapture log_;
    engine::Harness game_;
    WebApiFixture api_;
};

TEST_F(AccountScreen, OpeningLogsOutAndDeletesEverySaveFile) {
    storeEverySaveFile();
    // Proves that all six files exist first; without it, finding none afterwards would say nothing
    // about the deletion.
    ASSERT_EQ(saveFilesLeft(), 6);
    // These three statics are set to the opposite of what opening must leave, so a reset that does
    // not happen shows.
    LocalTempBattleData::BattleId() = "b-1";
    PlayerBattleStatus::IsPlayAgain() = true;
    PlayerGameData::IsFirstTime() = false;
    ASSERT_TRUE(game_.open("Auth"));
    EXPECT_EQ(saveFilesLeft(), 0);
    EXPECT_FALSE(LocalTempBattleData::BattleId());
    EXPECT_FALSE(PlayerBattleStatus::IsPlayAgain());
    EXPECT_TRUE(PlayerGameData::IsFirstTime());
    // A returning player sees the login page; both password fields are masked.
    EXPECT_TRUE(game_.active("signInPage"));
    EXPECT_FALSE(game_.active("signUpPage"));
    for (const char* field :
         {"signInCard/passwordInput", "signUpCard/passwordInput", "signUpCard/rePasswordInput"})
        EXPECT_TRUE(game_.find<engine::InputField>(field)->masked()) << field;
}

// A login file that cannot be read brings the player here too, but it was damage, not a
// logout: the damaged login goes, the device's settings stay.
TEST_F(AccountScreen, ADamagedLoginFileKeepsTheSettings) {
    storeEverySaveFile();
    LocalStorage::saveSettingData([] {}, true, true);
    // The temporary stream truncates the file and closes at the end of the statement, so the
    // damage is on disk before the next line reads it.
    std::ofstream(LocalStorage::pathOf(LocalStorage::kAuthFile), std::ios::binary) << "garbage";
    ASSERT_TRUE(LocalStorage::authFileDamaged());
    ASSERT_TRUE(game_.open("Auth"));
    EXPECT_FALSE(std::filesystem::exists(LocalStorage::pathOf(LocalStorage::kAuthFile)));
    EXPECT_FALSE(LocalStorage::readPlayerData());
    EXPECT_EQ(LocalStorage::readSettingData(), (LocalSettingData{true, true}));
}

TEST_F(AccountScreen, AfterTheTrainingMatchRegistrationComesFirstOnce) {
    ASSERT_TRUE(openOn(true));
    EXPECT_TRUE(game_.active("signUpPage"));
    EXPECT_FALSE(game_.active("signInPage"));
    game_.press("goToLoginBtn");
    EXPECT_TRUE(game_.active("signInPage"));
    game_.press("goToRegisterBtn");
    EXPECT_TRUE(game_.active("signUpPage"));
    // Opened again without setting the flag: the first opening used it up, so the login page comes
    // first.
    ASSERT_TRUE(game_.open("Auth"));
    EXPECT_TRUE(game_.active("signInPage"));
}

TEST_F(AccountScreen, MismatchedPasswordsSendNothing) {
    struct Case {
        const char* password;
        const char* repeated;
    };
    // The comparison is exact: a difference in case alone counts, and so does an empty field on
    // either side.
    for (const Case& c : {Case{"Secret1", "secret1"}, Case{"abc", ""}, Case{"", "x"}}) {
        ASSERT_TRUE(openOn(true));
        typeInto(inPage(true, "usernameInput"), "ann");
        typeInto(inPage(true, "passwordInput"), c.password);
        typeInto(inPage(true, "rePasswordInput"), c.repeated);
        ASSERT_TRUE(game_.press("registerBtn"));
        // Gives a request sent by mistake time to reach the server, so that the empty list checked
        // at the end means something.
        game_.runSeconds(0.5);
        EXPECT_TRUE(game_.active("warningPopup")) << c.password << " / " << c.repeated;
        EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooopss!");
        EXPECT_EQ(game_.text("warningPopup/Frame/message"),
                  "your password doesn't match with repeated password");
        EXPECT_TRUE(game_.interactable("registerBtn"));
        EXPECT_FALSE(game_.active("registerBtn/spinner"));
        game_.press("warningPopup/Frame/okBtn");
        EXPECT_FALSE(game_.active("warningPopup"));
    }
    // Checked once after the loop, so it covers all three cases.
    EXPECT_TRUE(api_.server.requests().empty());
}

TEST_F(AccountScreen, ALoginOutIsSentOnceAndARefusalShowsTheServersWords) {
    // The delay keeps the login out long enough for the checks of the busy button and the repeated
    // press and Enter to happen before the answer.
    api_.server.reply(kLogin, {.body = R"({"status":401,"message":"Wrong username or password"})",
                               .delaySeconds = 0.6});
    ASSERT_TRUE(openOn(false));
    typeInto(inPage(false, "usernameInput"), "ann");
    typeInto(inPage(false, "passwordInput"), "pw-s3cret-77");
    ASSERT_TRUE(game_.press("logInBtn"));
    EXPECT_FALSE(game_.interactable("logInBtn"));
    EXPECT_TRUE(game_.active("logInBtn/spinner"));
    EXPECT_FALSE(game_.active("logInBtn/label"));
    // Neither a second press nor Enter sends it again while it is out.
    game_.press("logInBtn");
    game_.key(engine::Key::Enter);
    ASSERT_TRUE(pumpUntil(game_, [&] { return game_.active("warningPopup"); }));
    // Counted after the answer has come, when the second press and Enter have both had their
    // chance to send.
    EXPECT_EQ(requestsTo(kLogin), 1u);
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooopss!");
    EXPECT_EQ(game_.text("warningPopup/Frame/message"), "Wrong username or password");
    EXPECT_TRUE(game_.interactable("logInBtn"));
    EXPECT_FALSE(game_.active("logInBtn/spinner"));
    EXPECT_TRUE(game_.active("logInBtn/label"));
    EXPECT_FALSE(LocalStorage::readAuthData());
    // The password is an unusual string, so finding it in the log could not be chance.
    EXPECT_FALSE(log_.contains("pw-s3cret-77"));
}

TEST_F(AccountScreen, ATransportFailureShowsTheFixedPopupAndTheButtonWorksAgain) {
    api_.server.reply(kRegister, {.dropConnection = true});
    ASSERT_TRUE(openOn(true));
    // Equal passwords are enough for the page to be sent; the username and email stay empty here.
    typeInto(inPage(true, "passwordInput"), "same");
    typeInto(inPage(true, "rePasswordInput"), "same");
    ASSERT_TRUE(game_.press("registerBtn"));
    ASSERT_TRUE(pumpUntil(game_, [&] { return game_.active("warningPopup"); }));
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Oops!!!!\nSomething Went Wrong");
    EXPECT_EQ(game_.text("warningPopup/Frame/message"),
              "Dont Panic! Just Contact us & Report Your Problem");
    EXPECT_TRUE(game_.interactable("registerBtn"));
    // Enter closes the popup; the next Enter sends the page again.
    game_.key(engine::Key::Enter);
    EXPECT_FALSE(game_.active("warningPopup"));
    game_.key(engine::Key::Enter);
    // The dropped request counts as the first, so the second can only come from the last Enter.
    ASSERT_TRUE(api_.server.waitForRequests(2));
}

TEST_F(AccountScreen, TabWalksThePageAndEnterSendsIt) {
    api_.server.reply(kRegister, {.body = R"({"status":200,"message":"ok","token":"tok-6f1d9a"})"});
    ASSERT_TRUE(openOn(true));
    game_.press(inPage(true, "usernameInput"));
    game_.type("ann");
    const char* order[] = {"emailInput", "passwordInput", "rePasswordInput"};
    const char* typed[] = {"ann@example.org", "pw-s3cret-77", "pw-s3cret-77"};
    // Starts with the username's rectangle, so the three Tabs give four rectangles and three steps
    // to compare.
    std::vector<engine::RectF> walked = {game_.rect(inPage(true, "usernameInput"))};
    for (int i = 0; i < 3; ++i) {
        game_.key(engine::Key::Tab);
        EXPECT_TRUE(game_.find<engine::InputField>(inPage(true, order[i]))->focused()) << order[i];
        walked.push_back(game_.rect(inPage(true, order[i])));
        game_.type(typed[i]);
    }
    // Tab follows what is drawn, along a row and then down to the next, so that a password
    // typed after a Tab never lands beside the one it was meant for, in plain text.
    for (std::size_t i = 1; i < walked.size(); ++i) {
        // Tops less than 10 apart count as one row. For example, from y 100 to y 104 the next
        // field must lie further right, while from y 100 to y 160 it must lie lower, whatever its
        // x.
        const bool sameRow = std::abs(walked[i].y - walked[i - 1].y) < 10;
        EXPECT_TRUE(sameRow ? walked[i].x > walked[i - 1].x : walked[i].y > walked[i - 1].y)
            << "field " << i << " of the walk";
    }
    // The glow follows the focus.
    EXPECT_TRUE(game_.active("signUpCard/rePasswordInputGlow"));
    EXPECT_FALSE(game_.active("signUpCard/usernameInputGlow"));
    // A Tab on the last field wraps round to the first.
    game_.key(engine::Key::Tab);
    EXPECT_TRUE(game_.find<engine::InputField>(inPage(true, "usernameInput"))->focused());
    // Enter is pressed with the focus back on the username, so sending does not depend on being in
    // the last field.
    game_.key(engine::Key::Enter);
    ASSERT_TRUE(pumpUntil(game_, [&] { return game_.sceneName() == "MainMenu"; }));
    const auto requests = api_.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, kRegister);
    EXPECT_EQ(requests[0].header("authorization"), "");
    const std::string& body = requests[0].body;
    EXPECT_NE(body.find(R"("username":"ann")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("email":"ann@example.org")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("password":"pw-s3cret-77")"), std::string::npos) << body;
    // The referrer goes out as an empty string; the key is not left out.
    EXPECT_NE(body.find(R"("referrer":"")"), std::string::npos) << body;
    const auto auth = LocalStorage::readAuthData();
    ASSERT_TRUE(auth);
    // Compares the whole record, so a wrong flag fails here as well as a wrong token.
    EXPECT_EQ(*auth, (LocalAuthData{"tok-6f1d9a", true, true, false}));
    EXPECT_FALSE(log_.contains("pw-s3cret-77"));
    EXPECT_FALSE(log_.contains("tok-6f1d9a"));
}

// The "or play with" buttons do nothing more, but they sound like buttons.
TEST_F(AccountScreen, TheSocialButtonsClick) {
    ASSERT_TRUE(openOn(false));
    auto* click = game_.find<engine::AudioSource>("buttonClickSound");
    ASSERT_NE(click, nullptr);
    for (const char* button : {"socialBtnA", "socialBtnB"}) {
        // Silences the click of the previous button; otherwise the second button could pass on the
        // first one's sound.
        click->stop();
        ASSERT_TRUE(game_.press(button)) << button;
        EXPECT_TRUE(click->isPlaying()) << button;
    }
    EXPECT_TRUE(api_.server.requests().empty());
}

TEST_F(AccountScreen, EmptyFieldsAreSentAsTyped) {
    api_.server.reply(kLogin, {.body = R"({"status":401,"message":"Wrong username or password"})"});
    ASSERT_TRUE(openOn(false));
    // Nothing has been typed, and the page still sends: unlike mismatched passwords, empty login
    // fields are left for the server to refuse.
    ASSERT_TRUE(game_.press("logInBtn"));
    ASSERT_TRUE(pumpUntil(game_, [&] { return game_.active("warningPopup"); }));
    const auto requests = api_.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // One search string holds both pairs, so it also fixes their order and the lack of spaces
    // between them.
    EXPECT_NE(requests[0].body.find(R"("username":"","password":"")"), std::string::npos)
        << requests[0].body;
}

TEST_F(AccountScreen, ASuccessWithoutATokenIsNoLogin) {
    api_.server.reply(kLogin, {.body = R"({"status":200,"message":"ok"})"});
    ASSERT_TRUE(openOn(false));
    ASSERT_TRUE(game_.press("logInBtn"));
    // A status of 200 is not enough: without a token the answer ends in the popup, like a refusal,
    // and the button is freed for another try.
    ASSERT_TRUE(pumpUntil(game_, [&] { return game_.active("warningPopup"); }));
    EXPECT_EQ(game_.sceneName(), "Auth");
    EXPECT_FALSE(LocalStorage::readAuthData());
    EXPECT_TRUE(game_.interactable("logInBtn"));
}

TEST_F(AccountScreen, AnAnswerAfterTheScreenClosedStoresTheLoginAndOpensNothing) {
    api_.server.reply(kLogin, {.body = R"({"status":200,"message":"ok","token":"late-token"})",
                               .delaySeconds = 0.5});
    ASSERT_TRUE(openOn(false));
    ASSERT_TRUE(game_.press("logInBtn"));
    // Leaves the screen while the answer is still held back by its half-second delay.
    ASSERT_TRUE(game_.open("Setting"));
    // Opening the account screen removed any earlier login, so one that can be read now must come
    // from the late answer.
    ASSERT_TRUE(pumpUntil(game_, [&] { return LocalStorage::readAuthData().has_value(); }));
    // Runs on after the login is stored, so that a scene change set off by the answer would have
    // time to show.
    game_.runSeconds(1);
    EXPECT_EQ(game_.sceneName(), "Setting");
    EXPECT_EQ(LocalStorage::readAuthData()->token, "late-token");
}

}  // namespace
}  // namespace game::testing
