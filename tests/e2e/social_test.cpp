// Profiles of other players, the ranking and friends, including the web page behind the
// invitation link that a friend opens in a browser.

#include "client_against_server.h"

namespace game::e2e {
namespace {

using Social = ClientAgainstServer;

TEST_F(Social, AnotherPlayersProfileByNameWhateverTheNameHolds) {
    signUp("ann");
    signUp("bob");
    auto ann = accepted(get<ProfileResponse>(endpoints::playerProfile("ann")));
    EXPECT_EQ(ann.player.username, "ann");
    EXPECT_EQ(ann.player.level, 1);
    // Signing up stores the new login, so bob, registered last, is the one asking. His own profile
    // has to equal what a lookup by name gives for him, field for field.
    EXPECT_EQ(accepted(get<ProfileResponse>(endpoints::playerProfile("bob"))).player, profile());

    // Each of these stays one path segment: the server looks for that very name, finds no one,
    // and says so in a reply the profile screen can read.
    for (const char* name : {"ann/profile", "ann?x=1", "..", "ann#top", "ann/../bob", "nobody"}) {
        // `refused` also fails on a WebApiError, so the 404 has to arrive as a parsed record with
        // its message, not as a failed request.
        auto missing = refused(get<ProfileResponse>(endpoints::playerProfile(name)), 404);
        EXPECT_EQ(missing.message, "No player with this name") << name;
    }
}

// Ann signs up last and so plays the battle; bob's token is kept to ask again as someone who has
// no finished match.
TEST_F(Social, RankingListsPlayersWhoPlayedAndNobodyElse) {
    std::string bob = signUp("bob");
    signUp("ann");
    auto battle = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{}, {}, false}));
    // Real seconds have to pass between start and report: the server answers a report sent at once
    // with 400, and there would be no xp to rank.
    runFramesFor(5.5);
    auto ended = accepted(
        post<MatchFinishedResponse>(endpoints::kGameEnded, GameResultData{battle.battleId, 1}));

    auto ranking = accepted(get<GetRankingResponse>(endpoints::kRanking));
    ASSERT_EQ(ranking.players.size(), 1u);
    EXPECT_EQ(ranking.players[0].username, "ann");
    // A plain win pays 12 xp on top of the 20 a new account starts with, so both sides should be
    // 32 here.
    EXPECT_EQ(ranking.players[0].xp, ended.player.xp);
    EXPECT_EQ(ranking.players[0].rank, 1);
    EXPECT_EQ(ranking.myRank, 1);
    EXPECT_EQ(ranking.myXp, ended.player.xp);

    useLogin(bob);
    auto unranked = accepted(get<GetRankingResponse>(endpoints::kRanking));
    EXPECT_EQ(unranked.players.size(), 1u);
    // A player without a rank gets -1 but still sees his own xp, the untouched starting 20.
    EXPECT_EQ(unranked.myRank, -1);
    EXPECT_EQ(unranked.myXp, 20);
}

// Adds plain page visits to the typed API calls. A visit leaves the stored login alone, so
// `friendNames` keeps answering for whoever signed up last or was passed to `useLogin`.
class Friends : public ClientAgainstServer {
protected:
    // A browser's visit to the web site: the page's text, or the failure.
    std::pair<std::string, std::optional<platform::HttpError>> visit(
        const std::string& path, std::optional<std::string> form = std::nullopt) {
        // Without `form` this is a GET, with it a POST. The form text is sent as given, so callers
        // pass it already URL-encoded.
        platform::HttpRequest request;
        request.url = Config::current().webSiteUrl + path;
        if (form) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.body = form;
        // Result and flag are shared with the callbacks, which may still run after a timed-out
        // wait has returned and its locals are gone.
        auto result =
            std::make_shared<std::pair<std::string, std::optional<platform::HttpError>>>();
        auto done = std::make_shared<bool>(false);
        auto onPage = [result, done](std::string text) {
            result->first = std::move(text);
            *done = true;
        };
        auto onError = [result, done](platform::HttpError e) {
            result->second = std::move(e);
            *done = true;
        };
        if (form) {
            WebApi::client()->post(request, onPage, onError);
        } else {
            WebApi::client()->get(request, onPage, onError);
        }
        // Replies are delivered while frames run, so blocking here without them would never
        // finish. On a timeout the test fails and the pair comes back with empty text and no
        // error.
        EXPECT_TRUE(runFramesUntil([&] { return *done; }));
        return *result;
    }
    std::vector<std::string> friendNames() {
        std::vector<std::string> names;
        // The loop binds to a data member of the returned temporary, which keeps the whole record
        // alive until the loop ends. A failed request yields a default record, and the failure is
        // already noted.
        for (const auto& p : accepted(get<GetFriendsResponse>(endpoints::kFriends)).friends) {
            names.push_back(p.username);
        }
        return names;
    }
};

TEST_F(Friends, TheInvitationPageMakesTheVisitorAFriendOnBothLists) {
    std::string ann = signUp("ann");
    std::string bob = signUp("bob");
    EXPECT_TRUE(friendNames().empty());

    // The link the friends screen shares names the inviting player.
    const std::string link = "/friends/add?ref=ann";
    auto [form, formError] = visit(link);
    ASSERT_FALSE(formError) << formError->message;
    EXPECT_NE(form.find("Be friends with ann"), std::string::npos);

    // A wrong password is answered with an ordinary page, not an HTTP error, so the refusal shows
    // in the text and in the unchanged list.
    auto [wrong, wrongError] = visit("/friends/add", "ref=ann&username=bob&password=nope-nope");
    ASSERT_FALSE(wrongError) << wrongError->message;
    EXPECT_NE(wrong.find("Wrong username or password"), std::string::npos);
    EXPECT_TRUE(friendNames().empty());

    auto [welcome, welcomeError] =
        visit("/friends/add", std::string("ref=ann&username=bob&password=") + kPassword);
    ASSERT_FALSE(welcomeError) << welcomeError->message;
    EXPECT_NE(welcome.find("You are now friends with ann"), std::string::npos);

    // Bob is still the stored login here; ann's side needs the switch below.
    EXPECT_EQ(friendNames(), std::vector<std::string>{"ann"});
    useLogin(ann);
    EXPECT_EQ(friendNames(), std::vector<std::string>{"bob"});
}

TEST_F(Friends, ANewPlayerSignsUpOnTheInvitationPageAndPlaysAsTheInvitersFriend) {
    std::string ann = signUp("ann");
    auto [form, formError] = visit("/friends/add?ref=ann");
    ASSERT_FALSE(formError) << formError->message;
    EXPECT_NE(form.find("ann invited you"), std::string::npos);
    EXPECT_NE(form.find("action=\"/friends/register\""), std::string::npos);

    auto [welcome, welcomeError] =
        visit("/friends/register", std::string("ref=ann&username=dora&password=") + kPassword);
    ASSERT_FALSE(welcomeError) << welcomeError->message;
    EXPECT_NE(welcome.find("You are now friends with ann"), std::string::npos);
    // Signing up on the web page stores no login in the client, so this reads ann's list.
    EXPECT_EQ(friendNames(), std::vector<std::string>{"dora"});

    // The new account logs in from the game like any other and sees ann.
    auto login =
        accepted(post<LoginResponse>(endpoints::kLogin, loggedUser{"dora", kPassword, "device-d"}));
    useLogin(login.token);
    EXPECT_EQ(friendNames(), std::vector<std::string>{"ann"});

    // A link to nobody looks like any invitation; only acting on it says there is no such
    // player, and makes no account.
    auto [missing, missingError] = visit("/friends/add?ref=nobody");
    ASSERT_FALSE(missingError) << missingError->message;
    EXPECT_NE(missing.find("nobody invited you"), std::string::npos);
    auto [refused, refusedError] =
        visit("/friends/register", std::string("ref=nobody&username=eve&password=") + kPassword);
    // Unlike the wrong password, this comes back as an HTTP error. The assertion must stop the
    // test before the empty optional is read.
    ASSERT_TRUE(refusedError);
    EXPECT_EQ(refusedError->status, 404);
}

TEST_F(Friends, AReferrerAtRegistrationBecomesAFriend) {
    std::string ann = signUp("ann");
    // Signing carol up makes hers the stored login, so the first check reads her list and the
    // second, after the switch, ann's.
    signUp("carol", "ann");
    EXPECT_EQ(friendNames(), std::vector<std::string>{"ann"});
    useLogin(ann);
    EXPECT_EQ(friendNames(), std::vector<std::string>{"carol"});
}

}  // namespace
}  // namespace game::e2e
