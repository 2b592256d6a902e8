// The profile, ranking and friends screens, headless, against a scripted web API on 127.0.0.1
// (canned replies, refusals, a slow reply) with the save files in a fresh data directory.

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/image.h"
#include "engine/scene_manager.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "game/furniture/furniture.h"
#include "game/screens/social/friends_controller.h"
#include "game/screens/social/profile_controller.h"
#include "game/screens/social/social_registry.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/navigation/navigation.h"
#include "platform/share/stand_in_share_sheet.h"
#include "platform/storage/data_directory.h"
#include "tests/match/report_fixture.h"
#include "tests/state/temp_data_dir.h"

namespace game::testing {
namespace {

// Shared by the SocialScreen fixture and the ListFillers test, which builds a harness of its own.
void registerForSocial(engine::Engine& e) {
    registerFurniture(e);
    registerSocialScreens(e);
    registerNavigation(e);
}

// The arguments are pasted into the JSON unescaped, so a name or message must not contain quotes
// or backslashes. The status here is the field inside the body. The statistics are the same in a
// refusal as in a success, which lets a test see whether a refused reply was read into the screen
// anyway.
std::string profileReply(const std::string& name, int level, int xp, const std::string& hero,
                         int status = 200, const std::string& message = "") {
    return R"({"status":)" + std::to_string(status) + R"(,"message":")" + message +
           R"(","player":{"username":")" + name + R"(","level":)" + std::to_string(level) +
           R"(,"xp":)" + std::to_string(xp) + R"(,"heroName":")" + hero +
           R"(","totalVictory":7,"totalDefeat":4,"totalDraw":1,"unlockedHerosCount":2,)"
           R"("power":71,"timePlayed":2.5}})";
}

// One fixture serves three suites through the aliases Profile, Ranking and Friends. A test stores
// a login, scripts the replies, opens a screen and then pumps frames until the reply has had its
// effect. Replies must be scripted before the screen opens, since opening it sends the request.
class SocialScreen : public ::testing::Test {
protected:
    SocialScreen() : game_({.setup = registerForSocial}), api_(game_) {
        platform::setDataDirectory(dir_.path().string() + "/");
        platform::ShareSheet::setInstance(std::make_shared<platform::StandInShareSheet>());
    }
    // The share sheet is a process-wide instance, so it is taken down here and does not leak into
    // the tests that run next.
    ~SocialScreen() override { platform::ShareSheet::setInstance(nullptr); }

    // The stored profile and the replies differ on purpose in what they carry: coins and gems come
    // from here, the statistics from the server. The token is the one expected later in the
    // authorization header. An empty name gives a login without a user name.
    void storeLogin(const std::string& name = "ann") {
        Player p;
        p.username = name;
        p.level = 3;
        p.coin = 1234;
        p.gem = 56;
        LocalStorage::savePlayerData({}, p);
        LocalStorage::saveAuthData({}, "tok-1", true, false, false);
    }
    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(game_, condition); }
    // Frames enough for a reply that is not coming to have come.
    void settle() {
        // Waiting for the request first means the 0.3 seconds start only once the server has been
        // asked. The condition never holds, so the frames run for that whole time.
        api_.server.waitForRequests(1);
        pumpUntil(
            game_, [] { return false; }, 0.3);
    }
    // The widths from xpBarWidth are percentages of the inner bar, so a width of 30 is a share of
    // 0.30 here.
    float barShare() { return game_.rect("xpFillBar").w / game_.rect("xpBarInner").w; }
    // The text is read only when the popup is showing, so a message left in a hidden popup does
    // not count.
    bool popupSays(const std::string& message) {
        return game_.active("warningPopup") && game_.text("warningPopup/Frame/message") == message;
    }
    std::size_t rows(const char* list) { return game_.object(list)->childCount(); }

    // The order of these members matters: api_ is built from game_, so it must come after it and
    // is destroyed before it. The directory comes first and so outlives both.
    TempDataDir dir_;
    engine::Harness game_;
    WebApiFixture api_;
};

using Profile = SocialScreen;

TEST_F(Profile, LevelThreeWithThirtyXpFillsAQuarterAndAFifthOfTheBarAndEveryStatistic) {
    storeLogin();
    // The path holds the stored user name, so the reply is found only if the screen asks for the
    // player who is logged in.
    api_.server.reply("/api/player/ann/profile", {.body = profileReply("ann", 3, 30, "zombie")});
    ASSERT_TRUE(game_.open("Profile"));
    EXPECT_EQ(game_.text("coinAmount"), "1234");  // at once, from the stored profile
    ASSERT_TRUE(waitFor([&] { return game_.text("statsPanel/username") == "ann"; }));
    EXPECT_EQ(game_.text("statsPanel/levelBadge/level"), "3");
    EXPECT_EQ(game_.text("statsPanel/xp"), "30/120");
    EXPECT_NEAR(barShare(), 0.30, 1e-3);  // 30 / 120 x 100 + 5
    EXPECT_EQ(game_.text("totalVictory"), "7");
    EXPECT_EQ(game_.text("totalDefeat"), "4");
    EXPECT_EQ(game_.text("totalDraw"), "1");
    EXPECT_EQ(game_.text("power"), "71");
    EXPECT_EQ(game_.text("unlockedHerosCount"), "2");
    EXPECT_EQ(game_.text("timePlayed"), "2.5h");
    EXPECT_FALSE(game_.active("friendRequestBtn"));  // the player's own profile
    ASSERT_TRUE(waitFor([&] { return game_.active("profileCharacter"); }));
    game_.runFrames(1);
    EXPECT_EQ(game_.find<engine::SpriteRenderer>("profileCharacter/body/head")->sprite(),
              "heroes/zombie/head");

    const auto requests = api_.server.requests();
    // Opening the screen must ask exactly once; a second request would fail here even if the
    // screen looked right.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
}

// Level 1 needs 40 xp, as level 3 needs 120: forty for each level. With 0 xp the formula gives 0 /
// 40 x 100 + 5 = 5, which is raised to the minimum of 8.
TEST_F(Profile, NoExperienceStillShowsASliverAndAnUnknownHeroLoadsNoFigure) {
    storeLogin();
    api_.server.reply("/api/player/ann/profile", {.body = profileReply("ann", 1, 0, "dragon")});
    ASSERT_TRUE(game_.open("Profile"));
    ASSERT_TRUE(waitFor([&] { return game_.text("statsPanel/xp") == "0/40"; }));
    EXPECT_NEAR(barShare(), 0.08, 1e-3);
    // Without this wait the next check could pass merely because a figure had not had time to
    // appear.
    settle();
    EXPECT_FALSE(game_.active("profileCharacter"));
}

TEST_F(Profile, ARefusalOrALevelBelowOneFillsNothingItCannot) {
    storeLogin();
    // The replies are used in order, one for each opening of the screen: first the refusal, then
    // the success without a usable level.
    api_.server.replySequence(
        "/api/player/ann/profile",
        {{.body = profileReply("", 0, 0, "", 404, "No player with this name")},
         {.body = profileReply("ann", 0, 0, "boy")}});
    ASSERT_TRUE(game_.open("Profile"));
    ASSERT_TRUE(waitFor([&] { return game_.active("warningPopup"); }));
    EXPECT_EQ(game_.text("warningPopup/Frame/Title/titleText"), "Ooops!");
    EXPECT_TRUE(popupSays("No player with this name"));
    EXPECT_EQ(game_.text("statsPanel/username"), "");
    // The refused reply does carry 7 victories, so the dash shows that its player data was not
    // used.
    EXPECT_EQ(game_.text("totalVictory"), "-");
    EXPECT_EQ(game_.rect("xpFillBar").w, 0);  // no 0 / 0
    // The gems come from the stored profile and stay on show when the server refuses.
    EXPECT_EQ(game_.text("gemAmount"), "56");

    // Level 0 (a reply that says 200 but carries no level): the rest shows, the bar does not.
    ASSERT_TRUE(game_.open("Profile"));
    ASSERT_TRUE(waitFor([&] { return game_.text("statsPanel/username") == "ann"; }));
    EXPECT_EQ(game_.text("statsPanel/xp"), "");
    EXPECT_EQ(game_.rect("xpFillBar").w, 0);
    EXPECT_EQ(game_.text("totalVictory"), "7");
}

TEST_F(Profile, AReplyAfterTheScreenClosedTouchesNothing) {
    storeLogin();
    // The reply is a refusal because that would raise the warning popup if it were still handled
    // by an open screen. The delay of 0.3 seconds leaves time to move on to Ranking before it
    // arrives.
    api_.server.reply(
        "/api/player/ann/profile",
        {.body = profileReply("ann", 3, 30, "boy", 403, "late"), .delaySeconds = 0.3});
    ASSERT_TRUE(game_.open("Profile"));
    ASSERT_TRUE(game_.open("Ranking"));
    settle();
    // Together with settle() this gives about 0.8 seconds after the first request, well past the
    // delay. The log entry checked below proves that the reply did arrive and was not simply too
    // late to do harm.
    pumpUntil(
        game_, [] { return false; }, 0.5);
    EXPECT_FALSE(game_.active("warningPopup"));
    EXPECT_TRUE(game_.log().contains("late"));
}

using Ranking = SocialScreen;

// The players are JSON objects pasted in as they are, with the commas between them written by the
// caller. A rank of -1 means the player is not ranked.
std::string rankingReply(const std::string& players, int myRank, int myXp) {
    return R"({"status":200,"message":"","players":[)" + players + R"(],"myRank":)" +
           std::to_string(myRank) + R"(,"myXp":)" + std::to_string(myXp) + "}";
}

// The rows keep the order of the reply and are numbered from 1: zed comes first with only 3 xp,
// ann second with 150.
TEST_F(Ranking, TwoPlayersGetFlagsOneAndTwoLevelsAndTheOwnRowStandsOut) {
    storeLogin("ann");
    api_.server.reply(
        "/api/player/ranking",
        {.body = rankingReply(R"({"username":"zed","level":4,"xp":3,"heroName":"ninja"},)"
                              R"({"username":"ann","level":3,"xp":150})",
                              2, 150)});
    ASSERT_TRUE(game_.open("Ranking"));
    ASSERT_TRUE(waitFor([&] { return rows("rankingContent") == 2; }));
    EXPECT_EQ(game_.text("rankingContent/row1/rankText"), "1");
    EXPECT_EQ(game_.text("rankingContent/row1/nameImage/name"), "zed");
    EXPECT_EQ(game_.text("rankingContent/row1/levelText"), "Lv 4");
    EXPECT_EQ(game_.text("rankingContent/row1/xpText"), "3");
    EXPECT_EQ(game_.find<engine::Image>("rankingContent/row1/rankFlag")->sprite(),
              "ui/rank_flag_1");
    EXPECT_EQ(game_.find<engine::Image>("rankingContent/row2/rankFlag")->sprite(),
              "ui/rank_flag_2");
    EXPECT_EQ(game_.find<engine::Image>("rankingContent/row1/nameImage/portrait")->sprite(),
              "heroes/ninja/portrait");
    EXPECT_FALSE(game_.active("rankingContent/row2/nameImage/portrait"));  // no hero named
    const auto face = [&](const char* row) {
        return game_.find<engine::Image>(std::string("rankingContent/") + row + "/Face")->color();
    };
    // Only the difference between the two backgrounds is required, so the colours themselves can
    // change freely.
    EXPECT_NE(face("row2"), face("row1"));
    EXPECT_EQ(game_.text("myRankText"), "2");
    EXPECT_EQ(game_.text("myXpText"), "150");
    EXPECT_EQ(game_.text("myUsernameText"), "ann");
}

TEST_F(Ranking, AnUnrankedPlayerReadsDashesAndARefusalAddsNoRows) {
    storeLogin("bob");
    // The second reply has neither players nor a rank, only the status and message, so the refusal
    // must be handled without those fields.
    api_.server.replySequence(
        "/api/player/ranking",
        {{.body = rankingReply(R"({"username":"zed","level":4,"xp":3})", -1, 20)},
         {.body = R"({"status":401,"message":"Please log in again"})"}});
    ASSERT_TRUE(game_.open("Ranking"));
    ASSERT_TRUE(waitFor([&] { return rows("rankingContent") == 1; }));
    EXPECT_EQ(game_.text("myRankText"), "---");
    // The xp is shown even without a rank; only the rank turns into dashes.
    EXPECT_EQ(game_.text("myXpText"), "20");
    EXPECT_FALSE(game_.exists("rankingContent/row1/rankFlag") &&
                 game_.exists("rankingContent/row2"));

    ASSERT_TRUE(game_.open("Ranking"));
    ASSERT_TRUE(waitFor([&] { return popupSays("Please log in again"); }));
    // The row from the first opening must not survive into the second.
    EXPECT_EQ(rows("rankingContent"), 0u);
    EXPECT_EQ(game_.text("myRankText"), "---");  // the layout's
}

TEST_F(Ranking, NoMoreThanFiftyRowsWhateverTheServerSends) {
    storeLogin("ann");
    std::string players;
    // Builds p0 to p59, ten more than the list takes, with a comma before each entry but the
    // first.
    for (int i = 0; i < 60; ++i)
        players += std::string(i ? "," : "") + R"({"username":"p)" + std::to_string(i) +
                   R"(","level":1,"xp":1})";
    api_.server.reply("/api/player/ranking", {.body = rankingReply(players, -1, 0)});
    ASSERT_TRUE(game_.open("Ranking"));
    ASSERT_TRUE(waitFor([&] { return rows("rankingContent") > 0; }));
    // The wait above ends at the first row seen, so this also relies on the rows being added
    // together and not spread over frames.
    EXPECT_EQ(rows("rankingContent"), 50u);
    // Rows count from 1 and names from 0, so row 50 holds p49 and the entries dropped are the last
    // ten.
    EXPECT_EQ(game_.text("rankingContent/row50/nameImage/name"), "p49");
}

using Friends = SocialScreen;

TEST_F(Friends, AnEmptyListShowsTheNoFriendsTextAndNoRows) {
    storeLogin();
    api_.server.reply("/api/player/friends",
                      {.body = R"({"status":200,"message":"","friends":[]})"});
    ASSERT_TRUE(game_.open("Friends"));
    ASSERT_TRUE(waitFor([&] { return game_.active("noFriendText"); }));
    EXPECT_EQ(rows("scrollRect"), 0u);
}

TEST_F(Friends, FriendsAreListedWithoutFlagsAndTheInvitationGoesToTheClipboard) {
    storeLogin("ann");
    api_.server.reply(
        "/api/player/friends",
        {.body = R"({"status":200,"message":"","friends":[)"
                 R"({"username":"bob","level":2,"xp":9},{"username":"cy","level":1,"xp":4}]})"});
    ASSERT_TRUE(game_.open("Friends"));
    ASSERT_TRUE(waitFor([&] { return rows("scrollRect") == 2; }));
    EXPECT_FALSE(game_.active("noFriendText"));
    EXPECT_EQ(game_.text("scrollRect/row2/nameImage/name"), "cy");
    // Friends use the same row names as the ranking, but without the flag object.
    EXPECT_FALSE(game_.exists("scrollRect/row1/rankFlag"));

    game_.press("inviteBtn");
    game_.runFrames(1);
    // The whole text is compared, including the space on each side of the line break. The
    // inviter's name appears twice, in the sentence and in the link.
    EXPECT_EQ(game_.backend().clipboard(),
              "ann want to be your friend in Quorvi game join in link below: \n "
              "http://127.0.0.1:8080/friends/add?ref=ann");
    EXPECT_TRUE(game_.active("shareNotice"));
    // The extra 0.1 seconds step past the moment when the notice is due to go.
    game_.runSeconds(platform::StandInShareSheet::kNoticeSeconds + 0.1);
    EXPECT_FALSE(game_.exists("shareNotice"));
}

// A list that could not be loaded says so instead of passing for a player without friends:
// a dropped connection, and a reply the game cannot read (a proxy's page, a cut-off list).
TEST_F(Friends, ALoadThatFailedSaysSo) {
    const fixtures::ScriptedReply failures[] = {
        {.dropConnection = true},
        {.body = "<html>502 Bad Gateway</html>"},
        {.body = R"({"status":200,"message":"","friends":[{"username":"bob","le)"},
    };
    // Each pass replaces the reply for the same path and opens the screen again. The body
    // identifies the failing case in the output; for the dropped connection it is empty.
    for (const auto& failure : failures) {
        storeLogin();
        api_.server.reply("/api/player/friends", failure);
        ASSERT_TRUE(game_.open("Friends"));
        ASSERT_TRUE(waitFor([&] { return popupSays(kFriendsLoadFailed); })) << failure.body;
        EXPECT_EQ(rows("scrollRect"), 0u);
        EXPECT_FALSE(game_.active("noFriendText"));
    }
}

TEST_F(Friends, NoInvitationWithoutAUserName) {
    storeLogin("");
    api_.server.reply("/api/player/friends",
                      {.body = R"({"status":200,"message":"","friends":[]})"});
    ASSERT_TRUE(game_.open("Friends"));
    // Pressed without waiting for the list, since the invitation depends on the stored name and
    // not on the reply.
    game_.press("inviteBtn");
    game_.runFrames(2);
    EXPECT_EQ(game_.backend().clipboard(), "");
    EXPECT_FALSE(game_.exists("shareNotice"));
    EXPECT_TRUE(game_.log().contains("no invitation without a user name"));
}

TEST(Invitation, TheTextForAGivenNameAndItsLink) {
    EXPECT_EQ(invitationText("ann", "https://quorvi.example"),
              "ann want to be your friend in Quorvi game join in link below: \n "
              "https://quorvi.example/friends/add?ref=ann");
    // The sentence keeps the name as typed, while the link encodes it. A bare & would end the ref
    // parameter early, and the server would see only part of the name.
    const std::string odd = invitationText("a b&c=d", "http://h");
    EXPECT_EQ(odd.substr(0, 7), "a b&c=d");
    EXPECT_EQ(odd.substr(odd.find("?ref=")), "?ref=a%20b%26c%3Dd");
}

// Runs on a harness of its own with a scene from the test content, which has to be registered
// before it can be opened. No login or web API is needed, because the fillers only put numbered
// rows into a list.
TEST(ListFillers, TenFriendAndFiftyRankingPlaceholdersNumberedFromOne) {
    engine::Harness game({.setup = registerForSocial, .extraContent = {QUORVI_TEST_CONTENT_DIR}});
    game.engine().scenes().registerScene("ListFillers");
    ASSERT_TRUE(game.open("ListFillers"));
    game.runFrames(1);
    struct Case {
        const char* list;
        const char* number;
        std::size_t rows;
    };
    for (const Case& c : {Case{"friendsList", "rank", 10}, Case{"rankingList", "ranking", 50}}) {
        engine::GameObject* list = game.object(c.list);
        ASSERT_EQ(list->childCount(), c.rows) << c.list;
        // The index starts at 0 and the shown number at 1, so the first child reads "1" and the
        // last reads the row count.
        for (std::size_t i = 0; i < c.rows; ++i) {
            auto* text = list->child(i)->findChild(c.number)->getComponent<engine::Text>();
            EXPECT_EQ(text->text(), std::to_string(i + 1)) << c.list;
        }
    }
}

// The width is xp / (40 x level) x 100 + 5, with at least 8: 30 of 120 gives 30, and 80 of 80
// gives 105. Below level 1 there is no width at all, so a caller must check the result before
// dereferencing it.
TEST(ProfileRules, BarWidthsAndHours) {
    EXPECT_FLOAT_EQ(*xpBarWidth(3, 30), 30.0f);
    EXPECT_FLOAT_EQ(*xpBarWidth(1, 0), 8.0f);
    EXPECT_FLOAT_EQ(*xpBarWidth(2, 80), 105.0f);  // a full level overflows; the bar caps it
    EXPECT_FALSE(xpBarWidth(0, 10));
    EXPECT_FALSE(xpBarWidth(-1, 0));
    EXPECT_EQ(hoursText(2.5f), "2.5h");
    EXPECT_EQ(hoursText(0), "0h");
    EXPECT_EQ(hoursText(0.1f), "0.1h");
}

}  // namespace
}  // namespace game::testing
