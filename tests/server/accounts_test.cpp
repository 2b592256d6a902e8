// Registration, login, the failed-login lock and bearer tokens, over real sockets.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <sstream>

#include "game/rules/levels.h"
#include "server/rules/game_rules.h"
#include "server/service/account_service.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Uses one fixed device id, so cases differ only in name, password and email. The email may stay
// empty, as it does in the registrations that succeed.
json registration(const std::string& name, const std::string& password,
                  const std::string& email = "") {
    return json(game::registeredUser{"dev", name, password, email, ""});
}

TEST(Accounts, NewAccountHasTheStartingProfileAndRepliesOpenWithTheEnvelope) {
    TestServer server;
    Reply reply = server.post("/api/auth/register", registration("ann_01", "secret1"));
    EXPECT_EQ(reply.httpStatus, 200);
    // The raw text is searched at position 0 only, which makes this a test of how the body begins.
    // Parsing first would lose the order of the keys.
    EXPECT_EQ(reply.body.rfind(R"({"status":200,"message":)", 0), 0u) << reply.body;
    std::string token = as<game::LoginResponse>(reply).token;
    EXPECT_EQ(token.size(), 64u);

    game::Player p = server.profile(token);
    // The same rule function that the game shares decides what a starting profile is, so no
    // figures are repeated here.
    EXPECT_TRUE(game::rules::isStartingProfile(p.level, p.xp, p.coin));
    EXPECT_EQ(p.username, "ann_01");
    EXPECT_EQ(p.heroName, "boy");
    EXPECT_EQ(p.heroLevel, 1);
    EXPECT_EQ(p.unlockedHeros, std::vector<std::string>{"boy"});
    EXPECT_EQ(p.unlockedHerosCount, 1);
    EXPECT_GT(p.gem, 0);
    EXPECT_EQ(p.totalVictory + p.totalDefeat + p.totalDraw, 0);
}

TEST(Accounts, RegistrationRefusals) {
    TestServer server;
    // Registered with a capital so that the last case, in small letters, meets a name already in
    // use.
    server.registerPlayer("Taken");
    struct Case {
        std::string name, password, email;
        int status;
    };
    const Case cases[] = {
        {"ab", "secret1", "", 400},                 // too short
        {"abcdefghijklmnopq", "secret1", "", 400},  // 17
        {"a/b", "secret1", "", 400},
        {"a?b", "secret1", "", 400},
        {"it's", "secret1", "", 400},
        {"with space", "secret1", "", 400},
        {"", "", "", 400},
        {"okname", "12345", "", 400},  // password too short
        {"okname", "secret1", "no-at-sign", 400},
        {"taken", "secret1", "", 409},  // names are unique regardless of case
    };
    for (const auto& c : cases) {
        Reply reply = server.post("/api/auth/register", registration(c.name, c.password, c.email));
        // A refusal still travels as HTTP 200; the real outcome is the status inside the body,
        // which callers must read.
        EXPECT_EQ(reply.httpStatus, 200) << c.name;
        EXPECT_EQ(reply.status(), c.status) << c.name << " " << reply.body;
        EXPECT_FALSE(reply.json()["message"].get<std::string>().empty());
        EXPECT_EQ(reply.json()["token"], "");
    }
    // Boundary lengths are accepted.
    EXPECT_FALSE(server.registerPlayer("abc", "123456").empty());
    // Sixteen letters, one fewer than the refused name above. Together with the line before, this
    // puts names at 3 to 16 characters and passwords at 6 or more.
    EXPECT_FALSE(server.registerPlayer("abcdefghijklmnop").empty());
}

// The client passed in decides which address the login comes from, and the failure limits depend
// on that address.
Reply login(const HttpClient& client, const std::string& name, const std::string& password) {
    return client.post("/api/auth/login", json(game::loggedUser{name, password, "dev"}));
}

// Five wrong passwords lock a name for the address they came from only: the owner's own device
// elsewhere still logs in, so nobody can lock a player out.
TEST(Accounts, FailedLoginsLockANameForTheGuessingAddressOnly) {
    TestServer server;
    server.registerPlayer("bob", "right-pass");
    // Separate loopback addresses stand for separate devices, all on one machine.
    const HttpClient attacker = server.from("127.0.0.3");
    const HttpClient owner = server.from("127.0.0.2");

    // The name is matched regardless of case, while the profile keeps the spelling used at
    // registration.
    Reply ok = login(attacker, "BOB", "right-pass");
    ASSERT_EQ(ok.status(), 200) << ok.body;
    EXPECT_EQ(server.profile(as<game::LoginResponse>(ok).token).username, "bob");

    // All five failures are still answered 401; the lock shows from the sixth attempt on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login(attacker, "bob", "wrong").status(), 401) << i;
    // Locked for that address: even the right password, in any case of the name.
    EXPECT_EQ(login(attacker, "bob", "right-pass").status(), 429);
    EXPECT_EQ(login(attacker, "Bob", "right-pass").status(), 429);
    EXPECT_EQ(
        owner.post("/api/auth/login", json(game::loggedUser{"bob", "right-pass", "dev"})).status(),
        200);
    // The server's clock is moved in milliseconds instead of waiting: 61 seconds is enough for the
    // lock to have ended.
    server.advance(61 * 1000);
    EXPECT_EQ(login(attacker, "bob", "right-pass").status(), 200);
    // A success starts that address's count for that name again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(login(attacker, "bob", "wrong").status(), 401) << i;
    EXPECT_EQ(login(attacker, "bob", "right-pass").status(), 200);
    // Had the success not cleared the count, this would be the fifth failure since the lock, and
    // the right password after it would get 429.
    EXPECT_EQ(login(attacker, "bob", "wrong").status(), 401);
    EXPECT_EQ(login(attacker, "bob", "right-pass").status(), 200);
}

// Guesses spread over many names are limited per address too, and a right password for one
// account buys no more guesses at others.
TEST(Accounts, FailedLoginsOverManyNamesAreLimitedPerAddress) {
    TestServer server;
    server.registerPlayer("carol", "right-pass");
    const HttpClient guesser = server.from("127.0.0.4");
    // Each name fails once only, far from the lock on a single name, so just the count for the
    // address can build up.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(login(guesser, "name" + std::to_string(i), "guess").status(), 401) << i;
        // A success after eleven failures must leave the address's count alone. If it cleared it,
        // only the nine later failures would remain and the refusals below would not come.
        if (i == 10) {
            EXPECT_EQ(login(guesser, "carol", "right-pass").status(), 200);
        }
    }
    // Nobody has failed on this name, and its password is right; the address alone is the reason
    // for the refusal.
    EXPECT_EQ(login(guesser, "carol", "right-pass").status(), 429);
    EXPECT_EQ(login(guesser, "name99", "guess").status(), 429);
    // Other addresses are not touched.
    EXPECT_EQ(login(server.from("127.0.0.5"), "carol", "right-pass").status(), 200);
    // Ten minutes later the address may log in again.
    server.advance(10 * 60 * 1000);
    EXPECT_EQ(login(guesser, "carol", "right-pass").status(), 200);
}

// An unknown name costs a password check like a real one, so that the time of the answer does
// not tell which names exist; a name that could never be registered costs nothing and is not
// even counted, so a flood of them cannot fill the server's memory.
TEST(Accounts, UnknownNamesCostAHashAndImpossibleNamesNothing) {
    TestServer server;
    server.registerPlayer("dave", "right-pass");
    AccountService& accounts = server.app().accounts();

    // Read after the registration, so whatever that cost stays out of the differences below.
    const uint64_t before = accounts.passwordChecks();
    EXPECT_EQ(login(server, "dave", "wrong").status(), 401);
    EXPECT_EQ(accounts.passwordChecks(), before + 1);
    Reply unknown = login(server, "nobody", "wrong");
    EXPECT_EQ(unknown.status(), 401);
    EXPECT_EQ(accounts.passwordChecks(), before + 2);
    // An unknown name and a wrong password must give the same message. The login made inside this
    // line is a third password check, which is why the count below is before + 3.
    EXPECT_EQ(unknown.json()["message"], login(server, "dave", "wrong").json()["message"]);

    // Taken once the real failures have left their keys, so any later growth could come only from
    // the impossible names.
    const size_t keys = accounts.throttleKeys();
    for (int i = 0; i < 50; ++i) {
        // The number in front makes each name different, so each would add a key of its own if it
        // were counted.
        std::string name = std::to_string(i) + std::string(60000, 'x');
        EXPECT_EQ(login(server, name, "wrong").status(), 401);
    }
    EXPECT_EQ(login(server, "no/slash", "wrong").status(), 401);
    EXPECT_EQ(accounts.passwordChecks(), before + 3);
    EXPECT_EQ(accounts.throttleKeys(), keys);
    // Over fifty refused names came from this same client, more than the twenty failures that
    // block an address. That this login works shows they were not counted.
    EXPECT_EQ(login(server, "dave", "right-pass").status(), 200);
}

TEST(Accounts, RegistrationsAreLimitedPerAddress) {
    TestServer::Setup setup;
    // Set from the server's own constant, so the loop below uses up exactly the real allowance.
    setup.registrationsPerAddress = rules::kRegistrationsPerAddress;
    TestServer server(setup);
    const HttpClient flood = server.from("127.0.0.6");
    for (int i = 0; i < rules::kRegistrationsPerAddress; ++i) {
        Reply reply =
            flood.post("/api/auth/register", registration("new" + std::to_string(i), "secret1"));
        EXPECT_EQ(reply.status(), 200) << i << " " << reply.body;
    }
    Reply refused = flood.post("/api/auth/register", registration("one_more", "secret1"));
    EXPECT_EQ(refused.status(), 429) << refused.body;
    EXPECT_FALSE(refused.json()["message"].get<std::string>().empty());
    // The name refused a moment ago is still free, so a refused registration creates no account.
    EXPECT_EQ(server.from("127.0.0.7")
                  .post("/api/auth/register", registration("one_more", "secret1"))
                  .status(),
              200);
    // Logins from the flooding address are not touched, and the limit passes with the hour.
    EXPECT_EQ(login(flood, "new0", "secret1").status(), 200);
    server.advance(3600 * 1000);
    EXPECT_EQ(flood.post("/api/auth/register", registration("later", "secret1")).status(), 200);
}

// Every device id the server keeps is bounded; a longer one is refused with a message.
TEST(Accounts, ALongDeviceIdIsRefusedWherever) {
    TestServer server;
    server.registerPlayer("erin", "secret1");
    // The longest id allowed and one character more, so the limit is tested on both sides.
    const std::string longest(rules::kMaxDeviceId, 'd');
    const std::string tooLong(rules::kMaxDeviceId + 1, 'd');
    struct Case {
        const char* path;
        std::function<json(const std::string&)> body;
    };
    int fresh = 0;
    const Case cases[] = {
        {"/api/app/version/check",
         [](const std::string& d) {
             return json(game::VersionCheckBody{"0.1.0", d});
         }},
        {"/api/auth/register",
         [&](const std::string& d) {
             // A new name on each call, since an accepted name used twice would be answered 409
             // and hide the result for the device id.
             return json(
                 game::registeredUser{d, "fresh" + std::to_string(fresh++), "secret1", "", ""});
         }},
        {"/api/auth/login",
         [](const std::string& d) {
             return json(game::loggedUser{"erin", "secret1", d});
         }},
    };
    for (const Case& c : cases) {
        Reply refused = server.post(c.path, c.body(tooLong));
        EXPECT_EQ(refused.status(), 400) << c.path << " " << refused.body;
        EXPECT_EQ(refused.json()["message"], "Device id is too long") << c.path;
        // The same request with an id one character shorter passes, so the length alone caused the
        // refusal.
        EXPECT_EQ(server.post(c.path, c.body(longest)).status(), 200) << c.path;
    }
}

TEST(Accounts, EveryBearerEndpointRefusesAMissingUnknownOrExpiredToken) {
    TestServer server;
    std::string token = server.registerPlayer("carol");
    const std::pair<const char*, const char*> endpoints[] = {
        {"GET", "/api/player/profile"},
        {"GET", "/api/player/carol/profile"},
        {"GET", "/api/hero"},
        {"POST", "/api/hero/select"},
        {"POST", "/api/hero/buy"},
        {"POST", "/api/hero/upgrade"},
        {"GET", "/api/player/shop"},
        {"POST", "/api/player/shop/buy"},
        {"GET", "/api/player/friends"},
        {"GET", "/api/player/ranking"},
        {"POST", "/api/player/game/started"},
        {"POST", "/api/player/game/ended"},
    };
    // An empty JSON object is enough as a body, because a bad token must be refused whatever the
    // body holds.
    auto call = [&](const std::string& method, const std::string& path, const std::string& t) {
        return method == "GET" ? server.get(path, t) : server.post(path, std::string("{}"), t);
    };
    for (auto [method, path] : endpoints) {
        // No token, one that was never issued, and a real one with a letter added: a token must
        // match in full.
        for (const std::string& bad : {std::string(), std::string("0123abcd"), token + "x"}) {
            Reply reply = call(method, path, bad);
            EXPECT_EQ(reply.httpStatus, 200) << path;
            EXPECT_EQ(reply.status(), 401) << path << " " << reply.body;
        }
        // With a good token the empty body may still be refused for other reasons, so only 401 is
        // ruled out.
        EXPECT_NE(call(method, path, token).status(), 401) << path;
    }
    // The LL matters: 31 days are 2,678,400,000 milliseconds, more than a 32-bit int can hold.
    server.advance(31LL * 24 * 3600 * 1000);
    for (auto [method, path] : endpoints)
        EXPECT_EQ(call(method, path, token).status(), 401) << path;
}

TEST(Accounts, ATokenActsOnlyForItsOwnAccount) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    std::string bob = server.registerPlayer("bob");
    // Both accounts get the same level and coins, so a purchase charged to the wrong one would go
    // through and show in the balances.
    for (const char* name : {"ann", "bob"}) {
        server.editAccount(name, [](AccountRow& a) {
            a.level = 2;
            a.coin = 400;
        });
    }
    Reply reply = server.post("/api/hero/buy", json(game::SelectHero{"hero-zombie"}), bob);
    ASSERT_EQ(reply.status(), 200) << reply.body;
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(reply).player.username, "bob");
    // The hero costs 300, taken from the account the token belongs to: 400 - 300 = 100.
    EXPECT_EQ(server.profile(bob).coin, 100);
    game::Player annNow = server.profile(ann);
    EXPECT_EQ(annNow.coin, 400);
    EXPECT_EQ(annNow.unlockedHeros, std::vector<std::string>{"boy"});
    // Another player's battle is not this player's to end.
    auto started = as<game::GameStartedResponse>(
        server.post("/api/player/game/started", json(game::GameStartedData{}), ann));
    // Enough time passes for a battle to be ended, so the refusal comes from whose battle it is
    // and not from how short it was.
    server.advance(10000);
    Reply ended =
        server.post("/api/player/game/ended", json(game::GameResultData{started.battleId, 1}), bob);
    EXPECT_EQ(ended.status(), 404);
    EXPECT_EQ(server.profile(bob).totalVictory, 0);
}

TEST(Accounts, NoPasswordTokenOrHashReachesTheLog) {
    std::ostringstream captured;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    auto previous = spdlog::default_logger();
    // Put in place before the server is built, so that lines from its start are captured too.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    // The lowest level lets every message through; a secret written only in debug lines would be
    // found as well.
    spdlog::set_level(spdlog::level::trace);
    // Declared outside the block because it is searched for after the server is gone.
    std::string token;
    {
        TestServer server;
        token = server.registerPlayer("dave", "hunter22");
        Reply login =
            server.post("/api/auth/login", json(game::loggedUser{"dave", "hunter22", "d"}));
        server.post("/api/auth/login", json(game::loggedUser{"dave", "wrongpass", "d"}));
        server.get("/api/player/profile", as<game::LoginResponse>(login).token);
        // A password in the query string must stay out of the log too, even though the request's
        // path may be written there.
        server.get("/friends/add?ref=dave&password=hunter22");
    }
    // The sink writes into the local stream, so the old logger must be back before that stream
    // goes out of scope.
    spdlog::set_default_logger(previous);
    std::string log = captured.str();
    // Shows that requests were captured at all; without it, an empty log would pass the checks
    // below.
    EXPECT_NE(log.find("/api/auth/login"), std::string::npos);
    EXPECT_EQ(log.find("hunter22"), std::string::npos);
    EXPECT_EQ(log.find("wrongpass"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    // This is how an encoded Argon2id hash begins, so one from any account would be found.
    EXPECT_EQ(log.find("$argon2id$"), std::string::npos);
}

}  // namespace
}  // namespace server::testing
