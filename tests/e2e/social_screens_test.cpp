// The profile, ranking and friends screens on what the real server knows: a player who
// registered with a referrer, played one bot match and opens the three screens.

#include "client_against_server.h"
#include "game/furniture/furniture.h"
#include "game/rules/friends.h"
#include "game/screens/social/social_registry.h"
#include "game/state/navigation/navigation.h"

namespace game::e2e {
namespace {

class SocialScreens : public ClientAgainstServer {
protected:
    static void registerScreens(engine::Engine& e) {
        registerFurniture(e);
        registerSocialScreens(e);
        registerNavigation(e);
    }
    // The screens get a harness of their own, and the HTTP client its queue.
    void openScreens() {
        WebApi::setClient(std::make_shared<platform::HttpClient>(screens_.engine().poster()));
    }
    bool showUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            screens_.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    engine::Harness screens_{{.setup = registerScreens}};
};

TEST_F(SocialScreens, ProfileRankingAndFriendsShowTheServersData) {
    signUp("bob");
    signUp("ann", "bob");
    auto battle = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{}, {}, false}));
    runFramesFor(5.5);
    auto ended = accepted(
        post<MatchFinishedResponse>(endpoints::kGameEnded, GameResultData{battle.battleId, 1}));
    LocalStorage::savePlayerData({}, ended.player);
    openScreens();

    ASSERT_TRUE(screens_.open("Profile"));
    ASSERT_TRUE(showUntil([&] { return screens_.text("statsPanel/username") == "ann"; }));
    EXPECT_EQ(screens_.text("totalVictory"), "1");
    EXPECT_EQ(screens_.text("statsPanel/xp"),
              std::to_string(ended.player.xp) + "/" + std::to_string(ended.player.level * 40));
    EXPECT_EQ(screens_.text("coinAmount"), std::to_string(ended.player.coin));

    ASSERT_TRUE(screens_.open("Ranking"));
    ASSERT_TRUE(showUntil([&] { return screens_.exists("rankingContent/row1"); }));
    EXPECT_EQ(screens_.text("rankingContent/row1/nameImage/name"), "ann");
    EXPECT_FALSE(screens_.exists("rankingContent/row2"));  // bob has not played
    EXPECT_EQ(screens_.text("myRankText"), "1");

    ASSERT_TRUE(screens_.open("Friends"));
    ASSERT_TRUE(showUntil([&] { return screens_.exists("scrollRect/row1"); }));
    EXPECT_EQ(screens_.text("scrollRect/row1/nameImage/name"), "bob");
    EXPECT_FALSE(screens_.active("noFriendText"));
}

// The server hands the list out a page at a time: a player with more friends than a page sees
// every one of them, the most recent first, and the last page's end is the list's end.
TEST_F(SocialScreens, FriendsBeyondOnePageAreAllShown) {
    const std::string ann = signUp("ann");
    const int friends = rules::kFriendsPage + 1;
    for (int i = 0; i < friends; ++i)
        signUp("friend" + std::to_string(i), "ann");
    useLogin(ann);
    openScreens();

    ASSERT_TRUE(screens_.open("Friends"));
    const std::string last = "scrollRect/row" + std::to_string(friends);
    ASSERT_TRUE(showUntil([&] { return screens_.exists(last); }));
    EXPECT_EQ(screens_.text("scrollRect/row1/nameImage/name"),
              "friend" + std::to_string(friends - 1));
    EXPECT_EQ(screens_.text(last + "/nameImage/name"), "friend0");
    screens_.runFrames(30);
    EXPECT_FALSE(screens_.exists("scrollRect/row" + std::to_string(friends + 1)));
    EXPECT_FALSE(screens_.active("noFriendText"));
}

}  // namespace
}  // namespace game::e2e
