// Profiles by name, the ranking, friends (at registration and through the invitation page),
// the version check, and hostile text in names and fields.

#include <gtest/gtest.h>

#include "server/rules/game_rules.h"
#include "server/store/store.h"
#include "server/store/store_records.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Starts a fresh server for each test and drives it as clients do, with game API calls and the
// site's web forms. Registering a player gives back a token, and later API calls pass that token
// to act as the player. API replies carry their own status inside the body, read with status(),
// while the web pages are judged by httpStatus and their HTML. Time moves only where a test calls
// advance, so rate limits are crossed without waiting. A few tests reach past HTTP into the store,
// to set up rows that would take many requests or to see exactly what was saved.
void playOne(TestServer& server, const std::string& token, int winStatus) {
    auto started = as<game::GameStartedResponse>(
        server.post("/api/player/game/started", json(game::GameStartedData{}), token));
    // By the server's clock ten seconds pass between the start and the result, as advance counts
    // in milliseconds.
    server.advance(10000);
    // A failed ASSERT returns from this helper only; the calling test carries on, so a failure
    // here can be followed by others in the caller.
    ASSERT_EQ(server
                  .post("/api/player/game/ended",
                        json(game::GameResultData{started.battleId, winStatus}), token)
                  .status(),
              200);
}

TEST(Profiles, AnotherPlayersProfileByNameAndNamesThatTryToChangeThePath) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    server.registerPlayer("Bob_2");
    // The look-up ignores case, but the reply shows the name as it was registered: bob_2 finds
    // Bob_2.
    auto bob = as<game::ProfileResponse>(server.get("/api/player/bob_2/profile", ann));
    EXPECT_EQ(bob.status, 200);
    EXPECT_EQ(bob.player.username, "Bob_2");

    // Each is one escaped segment; none may reach ann's own profile or another route.
    for (const char* path : {"/api/player/ann%2Fprofile/profile", "/api/player/ann%3F/profile",
                             "/api/player/ann%27/profile", "/api/player/ann%22/profile",
                             "/api/player/%27%20OR%20%271%27%3D%271/profile"}) {
        // The escapes stand for a slash, a question mark and quotes. Were %2F decoded before the
        // route is chosen, the first path would read as ann/profile/profile; a decoded %3F would
        // cut the path off after ann. The last one decodes to ' OR '1'='1.
        Reply reply = server.get(path, ann);
        // The request itself succeeds over HTTP; the 404 for the missing player is in the reply's
        // body. Both are checked, because a path that matched no route could fail in a different
        // way.
        EXPECT_EQ(reply.httpStatus, 200) << path;
        EXPECT_EQ(reply.status(), 404) << path << " " << reply.body;
        // The refusal must not carry a player along with its 404, so the name in the parsed reply
        // stays empty.
        EXPECT_EQ(as<game::ProfileResponse>(reply).player.username, "") << path;
    }
}

TEST(Ranking, LeadersByLevelThenExperienceAndNoRankBeforeTheFirstMatch) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    std::string bob = server.registerPlayer("bob");
    std::string cat = server.registerPlayer("cat");
    auto ranking = [&](const std::string& token) {
        return as<game::GetRankingResponse>(server.get("/api/player/ranking", token));
    };
    auto empty = ranking(ann);
    EXPECT_EQ(empty.status, 200);
    // A player who has finished no match gets -1 in place of a rank, and the call still succeeds.
    EXPECT_EQ(empty.myRank, -1);
    EXPECT_TRUE(empty.players.empty());

    playOne(server, ann, -1);
    playOne(server, bob, 1);
    playOne(server, cat, 0);
    // The match result put ann on the list and this edit only lifts her level. With level alone
    // and no match behind her she would have no rank.
    server.editAccount("ann", [](AccountRow& a) { a.level = 3; });
    auto r = ranking(bob);
    ASSERT_EQ(r.players.size(), 3u);
    EXPECT_EQ(r.players[0].username, "ann");  // higher level beats more experience
    EXPECT_EQ(r.players[1].username, "bob");
    EXPECT_EQ(r.players[2].username, "cat");
    // Ranks count from 1 while the list counts from 0, so bob at index 1 is told rank 2.
    EXPECT_EQ(r.myRank, 2);
    EXPECT_EQ(r.myXp, r.players[1].xp);
    EXPECT_EQ(ranking(cat).myRank, 3);
}

TEST(Ranking, ListsAtMostFiftyButRanksEveryone) {
    TestServer server;
    std::string last;
    for (int i = 0; i < 53; ++i) {
        std::string token = server.registerPlayer("p" + std::to_string(100 + i));
        server.editAccount("p" + std::to_string(100 + i), [i](AccountRow& a) {
            // A victory written straight into the row is enough to count as having played, so 53
            // players can be ranked without running 53 matches.
            a.totalVictory = 1;
            // Experience falls by one per player, from 100 for p100 to 48 for p152, which leaves
            // no ties and makes the last one registered the lowest.
            a.xp = 100 - i;
        });
        last = token;
    }
    auto r = as<game::GetRankingResponse>(server.get("/api/player/ranking", last));
    // The list stops at 50, yet the asker in place 53 still learns the right rank, so the rank
    // can't be taken from a position in the returned list.
    EXPECT_EQ(r.players.size(), 50u);
    EXPECT_EQ(r.myRank, 53);
}

TEST(Friends, AReferrerAtRegistrationBecomesAFriendBothWays) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    auto none = as<game::GetFriendsResponse>(server.get("/api/player/friends", ann));
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.friends.empty());
    // The third argument names the referrer. One registration has to show up in both lists, though
    // ann herself does nothing.
    std::string bob = server.registerPlayer("bob", "secret1", "ann");
    auto annFriends = as<game::GetFriendsResponse>(server.get("/api/player/friends", ann)).friends;
    auto bobFriends = as<game::GetFriendsResponse>(server.get("/api/player/friends", bob)).friends;
    ASSERT_EQ(annFriends.size(), 1u);
    EXPECT_EQ(annFriends[0].username, "bob");
    ASSERT_EQ(bobFriends.size(), 1u);
    EXPECT_EQ(bobFriends[0].username, "ann");
}

TEST(Friends, TheInvitationPageSignsTheVisitorInAndEscapesWhatItShows) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    std::string bob = server.registerPlayer("bob", "bobs-pass");

    Reply form = server.get("/friends/add?ref=ANN");
    EXPECT_EQ(form.httpStatus, 200);
    EXPECT_NE(form.body.find("ANN invited you"), std::string::npos);  // as the link spells it
    // The invitation leads straight into the game in the browser, on this same server.
    EXPECT_NE(form.body.find("<a class=\"btn\" href=\"/play/\">Play now in your browser</a>"),
              std::string::npos);
    // The query decodes to <script>x". Finding no raw tag would also hold for a page that dropped
    // the name, so the escaped form is looked for as well.
    Reply hostile = server.get("/friends/add?ref=%3Cscript%3Ex%22");
    EXPECT_EQ(hostile.httpStatus, 200);
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
    EXPECT_NE(hostile.body.find("&lt;script&gt;x&quot;"), std::string::npos);
    // The name and password are right here, so the 404 comes from the unknown inviter alone.
    // Unlike the API, the page puts it in the HTTP status.
    EXPECT_EQ(
        server.postForm("/friends/add", "ref=nobody&username=bob&password=bobs-pass").httpStatus,
        404);

    // The refusals run before the successful post, so ann's list can still be checked as empty
    // after a wrong password.
    Reply wrong = server.postForm("/friends/add", "ref=ann&username=bob&password=nope00");
    EXPECT_NE(wrong.body.find("Wrong username or password"), std::string::npos);
    EXPECT_TRUE(
        as<game::GetFriendsResponse>(server.get("/api/player/friends", ann)).friends.empty());
    // bob signs in correctly and names himself as the inviter, which is refused with a message on
    // the page.
    Reply self = server.postForm("/friends/add", "ref=bob&username=bob&password=bobs-pass");
    EXPECT_NE(self.body.find("your own friend"), std::string::npos);

    Reply ok = server.postForm("/friends/add", "ref=ann&username=bob&password=bobs-pass");
    EXPECT_EQ(ok.httpStatus, 200);
    EXPECT_NE(ok.body.find("now friends with ann"), std::string::npos);
    EXPECT_EQ(as<game::GetFriendsResponse>(server.get("/api/player/friends", ann)).friends.size(),
              1u);
    EXPECT_EQ(as<game::GetFriendsResponse>(server.get("/api/player/friends", bob)).friends.size(),
              1u);
}

// The invitation tells nobody which names exist: a real name and an unknown one get the same
// page but for the name itself, until the visitor signs in or makes an account. An address
// opens at most 30 invitations a minute; another address is not held back.
TEST(Friends, TheInvitationAnswersAlikeForRealAndUnknownNamesAndIsThrottledPerAddress) {
    TestServer server;
    server.registerPlayer("annabel");
    // These two views count towards the address's limit, which is why the loop further down starts
    // at 2.
    Reply real = server.get("/friends/add?ref=annabel");
    Reply unknown = server.get("/friends/add?ref=nobody_x");
    EXPECT_EQ(real.httpStatus, 200);
    EXPECT_EQ(unknown.httpStatus, real.httpStatus);
    auto without = [](std::string body, const std::string& name) {
        // Each search starts again from the front of the text. The loop ends only because NAME
        // does not contain the name being replaced; a name found inside the replacement would keep
        // it going for ever.
        for (size_t at; (at = body.find(name)) != std::string::npos;)
            body.replace(at, name.size(), "NAME");
        return body;
    };
    EXPECT_EQ(without(real.body, "annabel"), without(unknown.body, "nobody_x"));

    // With a limit of 30 this opens 28 more invitations, i from 2 to 29, and all must pass. The
    // next one is the 31st and is held. The name changes each time, so the count follows the
    // address and not the name.
    for (int i = 2; i < rules::kInvitationViewsPerMinute; ++i)
        ASSERT_EQ(server.get("/friends/add?ref=n" + std::to_string(i)).httpStatus, 200) << i;
    Reply held = server.get("/friends/add?ref=annabel");
    EXPECT_EQ(held.httpStatus, 429);
    EXPECT_NE(held.body.find("Too many invitations opened from this address"), std::string::npos);
    // The look-up behind the invitation's registration counts too.
    EXPECT_EQ(server.postForm("/friends/register", "ref=annabel&username=dan&password=secret1")
                  .httpStatus,
              429);
    // The count is kept per address, so the same link opens at once from another one.
    EXPECT_EQ(server.from("127.0.0.2").get("/friends/add?ref=annabel").httpStatus, 200);
    // One second more than the minute lets the first address in again.
    server.advance(61 * 1000);
    EXPECT_EQ(server.get("/friends/add?ref=annabel").httpStatus, 200);
}

// The pages hold password forms: framed by nobody, loading and posting only to this server,
// never sniffed as another type.
TEST(Site, PagesSendTheirSecurityHeaders) {
    TestServer server;
    for (const char* path :
         {"/", "/terms/", "/privacy/", "/friends/add?ref=ann", "/friends/add", "/art/logo.svg"}) {
        // The list takes in an invitation without a ref and an image, so the headers must be on
        // more than the ordinary pages. The status is not checked here.
        Reply page = server.get(path);
        EXPECT_EQ(page.header("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff") << path;
        const std::string policy = page.header("Content-Security-Policy");
        // Each directive is searched for by itself, so their order in the header is free.
        // default-src 'none' shuts off every kind of loading not named, and img-src 'self' opens
        // images again. form-action and frame-ancestors do not fall back to default-src, so they
        // have to be spelled out.
        for (const char* part : {"default-src 'none'", "frame-ancestors 'none'",
                                 "form-action 'self'", "img-src 'self'"})
            EXPECT_NE(policy.find(part), std::string::npos) << path << ": " << part;
    }
    // Nobody is registered in this test, so this post can't make a friendship; its reply must
    // carry the header all the same.
    Reply posted = server.postForm("/friends/add", "ref=ann&username=x&password=y");
    EXPECT_EQ(posted.header("X-Frame-Options"), "DENY");
}

// A friends list is bounded: 500 at most, read 100 a reply with ?page=N, the most recent
// friendship first. A full list takes nobody more, from the invitation page or a referrer.
TEST(Friends, AListHoldsFiveHundredAndIsReadAPageAtATimeTheMostRecentFirst) {
    TestServer server;
    const std::string ann = server.registerPlayer("ann");
    server.registerPlayer("bob", "bobs-pass");
    // Writing to the store directly avoids 500 registrations and the hourly limit on befriending,
    // which would stop the page long before the list was full.
    server.app().store().write([&](StoreTx& tx) {
        const int64_t annId = tx.accountByName("ann")->id;
        for (int i = 0; i < rules::kMaxFriends; ++i) {
            AccountRow a;
            a.username = "f" + std::to_string(i);
            // No one signs in to these accounts, so the hash only has to fill its field.
            a.passwordHash = "x";
            a.heroName = "boy";
            // The names differ, so each createAccount yields an id to dereference. The times rise
            // from 1000 to 1499, which makes f499 the most recent friend and f0 the oldest.
            tx.addFriends(annId, *tx.createAccount(a), 1000 + i);
        }
    });
    auto page = [&](const std::string& query) {
        return as<game::GetFriendsResponse>(server.get("/api/player/friends" + query, ann));
    };
    auto first = page("");
    ASSERT_EQ(first.friends.size(), static_cast<size_t>(rules::kFriendsPage));
    EXPECT_EQ(first.friends.front().username, "f499");
    // Pages count from 0, and leaving the query out means the same as page 0.
    EXPECT_EQ(page("?page=0").friends, first.friends);
    // With 100 a page, page 0 holds f499 to f400 and page 4 holds f99 to f0, so 500 friends end
    // exactly at the end of page 4.
    auto last = page("?page=4");
    ASSERT_EQ(last.friends.size(), static_cast<size_t>(rules::kFriendsPage));
    EXPECT_EQ(last.friends.back().username, "f0");
    // A page past the end is an empty list and no error, while a negative or non-numeric page is
    // answered with 400.
    EXPECT_TRUE(page("?page=5").friends.empty());
    EXPECT_EQ(page("?page=-1").status, 400);
    EXPECT_EQ(page("?page=two").status, 400);

    // bob's password is right and he is not yet a friend, so only the full list can refuse him.
    Reply full = server.postForm("/friends/add", "ref=ann&username=bob&password=bobs-pass");
    EXPECT_NE(full.body.find("ann has as many friends as a player can have (500)"),
              std::string::npos)
        << full.body;
    // A new player naming ann still gets an account, without the friendship.
    const std::string cleo = server.registerPlayer("cleo", "secret1", "ann");
    EXPECT_TRUE(
        as<game::GetFriendsResponse>(server.get("/api/player/friends", cleo)).friends.empty());
    EXPECT_EQ(page("").friends.front().username, "f499");
}

// Friendships made on the invitation page are limited to 20 an hour per account and per
// address, whether the name was real or not.
TEST(Friends, BefriendingIsThrottledPerAccountAndPerAddress) {
    TestServer server;
    server.registerPlayer("bob", "bobs-pass");
    server.registerPlayer("cat", "cats-pass");
    server.registerPlayer("ann");
    // Twenty attempts with a correct password and an inviter who doesn't exist. Each fails with
    // 404 but still counts, both against bob and against this address.
    for (int i = 0; i < rules::kBefriendsPerHour; ++i) {
        Reply tried = server.postForm(
            "/friends/add", "ref=nobody" + std::to_string(i) + "&username=bob&password=bobs-pass");
        ASSERT_EQ(tried.httpStatus, 404) << i;
    }
    // The text is checked along with the 429, since the limit on opening invitations answers 429
    // too, with other words.
    auto held = [](const Reply& r) {
        return r.httpStatus == 429 &&
               r.body.find("Too many new friends for now") != std::string::npos;
    };
    // bob's account is full from anywhere, and so is the address for anyone.
    EXPECT_TRUE(held(server.from("127.0.0.2")
                         .postForm("/friends/add", "ref=ann&username=bob&password=bobs-pass")));
    // cat has not tried before, so it is the address that is full here; the request above came
    // from a new address, so there it was bob's account.
    EXPECT_TRUE(held(server.postForm("/friends/add", "ref=ann&username=cat&password=cats-pass")));
    // The same account succeeds from an unused address, so being held once did not use up cat's
    // own allowance.
    Reply elsewhere = server.from("127.0.0.3")
                          .postForm("/friends/add", "ref=ann&username=cat&password=cats-pass");
    EXPECT_NE(elsewhere.body.find("now friends with ann"), std::string::npos) << elsewhere.body;
    // One second past the hour. The next post uses bob and the first address together, so both
    // counts must have run out for it to succeed.
    server.advance(3601 * 1000);
    Reply later = server.postForm("/friends/add", "ref=ann&username=bob&password=bobs-pass");
    EXPECT_NE(later.body.find("now friends with ann"), std::string::npos) << later.body;
}

TEST(Friends, TheInvitationPageMakesANewAccountWithTheInviterAsReferrer) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    server.registerPlayer("taken");

    // Refusals come back on the form with what was typed (never the password) and make no one.
    Reply shortPassword =
        server.postForm("/friends/register", "ref=ann&username=cleo&password=abc&email=c%40x.org");
    // A refused form comes back as an ordinary page with status 200, so the message in the body is
    // what tells it from success.
    EXPECT_EQ(shortPassword.httpStatus, 200);
    EXPECT_NE(shortPassword.body.find("at least 6 characters"), std::string::npos);
    EXPECT_NE(shortPassword.body.find("value=\"cleo\""), std::string::npos);
    EXPECT_NE(shortPassword.body.find("value=\"c@x.org\""), std::string::npos);
    EXPECT_NE(server.postForm("/friends/register", "ref=ann&username=taken&password=secret1")
                  .body.find("already taken"),
              std::string::npos);
    EXPECT_EQ(
        server.postForm("/friends/register", "ref=nobody&username=dan&password=secret1").httpStatus,
        404);
    // The login fails with 401, which shows that the refused registration left no account called
    // dan behind.
    EXPECT_EQ(
        server.post("/api/auth/login", std::string(R"({"username":"dan","password":"secret1"})"))
            .status(),
        401);
    EXPECT_TRUE(
        as<game::GetFriendsResponse>(server.get("/api/player/friends", ann)).friends.empty());

    // The name cleo was typed in the refused form above; it can still be taken, as that attempt
    // made no account.
    Reply made = server.postForm("/friends/register", "ref=ann&username=cleo&password=secret1");
    EXPECT_EQ(made.httpStatus, 200);
    EXPECT_NE(made.body.find("You are now friends with ann"), std::string::npos);
    auto friends = as<game::GetFriendsResponse>(server.get("/api/player/friends", ann)).friends;
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].username, "cleo");
    // An account made on the web page signs in through the game's API with the same name and
    // password.
    auto login = as<game::LoginResponse>(
        server.post("/api/auth/login", std::string(R"({"username":"cleo","password":"secret1"})")));
    EXPECT_EQ(login.status, 200);
}

TEST(Site, PagesAreForPhonesAndLoadNothingFromOutside) {
    TestServer server;
    server.registerPlayer("ann");
    for (const char* path :
         {"/", "/terms/", "/privacy/", "/friends/add?ref=ann", "/friends/add?ref=nobody"}) {
        Reply page = server.get(path);
        EXPECT_NE(page.body.find("name=\"viewport\""), std::string::npos) << path;
        // A value starting with // takes the page's own scheme but names another host, so it is
        // looked for beside http. The bare url( rules out any such CSS reference, even one to this
        // server.
        for (const char* outside : {"src=\"http", "href=\"http", "src=\"//", "href=\"//", "url("})
            EXPECT_EQ(page.body.find(outside), std::string::npos) << path << " " << outside;
        EXPECT_NE(page.body.find("/art/logo.svg"), std::string::npos) << path;
    }
    for (const char* art : {"/art/logo.svg", "/art/hero.svg"}) {
        Reply svg = server.get(art);
        EXPECT_EQ(svg.httpStatus, 200) << art;
        // rfind with position 0 can match only at the very start, so the body has to begin with
        // <svg, with nothing in front of it.
        EXPECT_EQ(svg.body.rfind("<svg", 0), 0u) << art;
    }
}

TEST(Friends, OtherPlayersGoldAndGemsStayOutOfListsAndProfiles) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    std::string bob = server.registerPlayer("bob", "secret1", "ann");
    playOne(server, ann, 1);
    playOne(server, bob, 1);
    // xp must be present, so that an empty object or a row of another shape does not pass merely
    // for lacking coin and gem.
    auto withoutPurse = [](const nlohmann::json& player) {
        return !player.contains("coin") && !player.contains("gem") && player.contains("xp");
    };
    // The raw JSON is read because the typed reply has a coin member whether or not the key was
    // sent. Both rows are checked, so the asker's own ranking row leaves the purse out too.
    json ranking = json::parse(server.get("/api/player/ranking", ann).body);
    ASSERT_EQ(ranking["players"].size(), 2u);
    for (const auto& row : ranking["players"])
        EXPECT_TRUE(withoutPurse(row)) << row;
    json friends = json::parse(server.get("/api/player/friends", ann).body);
    ASSERT_EQ(friends["friends"].size(), 1u);
    EXPECT_TRUE(withoutPurse(friends["friends"][0]));
    EXPECT_TRUE(
        withoutPurse(json::parse(server.get("/api/player/bob/profile", ann).body)["player"]));

    // The player's own profile, by name too, keeps them.
    json own = json::parse(server.get("/api/player/ANN/profile", ann).body)["player"];
    // The name is typed as ANN, so recognising the asker must ignore case as well. The coins have
    // to equal those in the profile fetched without a name.
    EXPECT_EQ(own["coin"],
              as<game::ProfileResponse>(server.get("/api/player/profile", ann)).player.coin);
    EXPECT_TRUE(own.contains("gem"));
}

TEST(VersionCheck, UpdateBelowTheMinimumAndFirstTimeOncePerDevice) {
    TestServer server(TestServer::Setup{.minVersion = "1.2.0"});
    auto check = [&](const std::string& version, const std::string& device) {
        return as<game::VersionCheckResponse>(
            server.post("/api/app/version/check", json(game::VersionCheckBody{version, device})));
    };
    struct Case {
        const char* version;
        bool update;
    };
    // Versions are compared part by part as numbers: 1.10.0 is above 1.2.0, though as text it
    // would sort below it. A missing part counts as zero, so 1.2 meets the minimum of 1.2.0.
    for (const Case c : {Case{"1.1.9", true}, Case{"0.9", true}, Case{"1.2.0", false},
                         Case{"1.2", false}, Case{"1.10.0", false}, Case{"2.0.0", false}}) {
        auto r = check(c.version, "");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.haveUpdate, c.update) << c.version;
        EXPECT_FALSE(r.haveMaintenance);
    }
    EXPECT_FALSE(check("1.0.0", "dev-a").isFirstTime);  // sent to update: not yet seen
    // The device was turned away with 1.0.0 just before and was not recorded, so this is still its
    // first time. The same call again is not.
    EXPECT_TRUE(check("1.2.0", "dev-a").isFirstTime);
    EXPECT_FALSE(check("1.2.0", "dev-a").isFirstTime);
    EXPECT_TRUE(check("1.2.0", "dev-b").isFirstTime);
}

TEST(HostileText, SqlLookingInputIsStoredAsText) {
    TestServer server;
    const std::string sql = "x'||(SELECT/**/1);DROP/**/TABLE/**/accounts;--@example.org";
    Reply reply = server.post("/api/auth/register",
                              json(game::registeredUser{"'; DELETE FROM tokens; --", "robert_1",
                                                        "p' OR '1'='1", sql, "' OR 1=1 --"}));
    ASSERT_EQ(reply.status(), 200) << reply.body;
    std::string token = as<game::LoginResponse>(reply).token;
    EXPECT_EQ(server.profile(token).username, "robert_1");
    Reply login =
        server.post("/api/auth/login", json(game::loggedUser{"robert_1", "p' OR '1'='1", "d"}));
    EXPECT_EQ(login.status(), 200);
    // Only the leading p is missing from the password. If the quoted condition were ever run as
    // SQL it would be true and let this login in.
    EXPECT_EQ(server.post("/api/auth/login", json(game::loggedUser{"robert_1", "' OR '1'='1", "d"}))
                  .status(),
              401);
    EXPECT_EQ(
        server.post("/api/auth/login", json(game::loggedUser{"' OR '1'='1", "x", "d"})).status(),
        401);
    auto check = [&](const std::string& device) {
        return as<game::VersionCheckResponse>(
            server.post("/api/app/version/check", json(game::VersionCheckBody{"1.0.0", device})));
    };
    EXPECT_TRUE(check("'; DROP TABLE devices; --").isFirstTime);
    // The second call has to recognise the device, which needs both the table still there and the
    // text kept exactly as sent.
    EXPECT_FALSE(check("'; DROP TABLE devices; --").isFirstTime);
    // The id starts with a hero's name and adds a condition that is true in SQL; compared as plain
    // text it matches no hero.
    EXPECT_EQ(server.post("/api/hero/select", json(game::SelectHero{"hero-boy' OR '1'='1"}), token)
                  .status(),
              404);
    server.app().store().read([&](StoreTx& tx) {
        auto row = tx.accountByName("robert_1");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->email, sql);
        EXPECT_EQ(row->deviceId, "d");  // the login's device id replaced the registration's
    });
}

}  // namespace
}  // namespace server::testing
