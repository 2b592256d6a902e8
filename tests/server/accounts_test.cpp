// Registration, login, the failed-login lock and bearer tokens, over real sockets.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

json registration(const std::string& name, const std::string& password,
                  const std::string& email = "") {
    return json(game::registeredUser{"dev", name, password, email, ""});
}

TEST(Accounts, NewAccountHasTheStartingProfileAndRepliesOpenWithTheEnvelope) {
    TestServer server;
    Reply reply = server.post("/api/auth/register", registration("ann_01", "secret1"));
    EXPECT_EQ(reply.httpStatus, 200);
    EXPECT_EQ(reply.body.rfind(R"({"status":200,"message":)", 0), 0u) << reply.body;
    std::string token = as<game::LoginResponse>(reply).token;
    EXPECT_EQ(token.size(), 64u);

    game::Player p = server.profile(token);
    EXPECT_TRUE(game::isStartingProfile(p));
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
        EXPECT_EQ(reply.httpStatus, 200) << c.name;
        EXPECT_EQ(reply.status(), c.status) << c.name << " " << reply.body;
        EXPECT_FALSE(reply.json()["message"].get<std::string>().empty());
        EXPECT_EQ(reply.json()["token"], "");
    }
    // Boundary lengths are accepted.
    EXPECT_FALSE(server.registerPlayer("abc", "123456").empty());
    EXPECT_FALSE(server.registerPlayer("abcdefghijklmnop").empty());
}

TEST(Accounts, LoginChecksThePasswordAndLocksANameAfterFiveFailuresForAMinute) {
    TestServer server;
    server.registerPlayer("bob", "right-pass");
    auto login = [&](const std::string& name, const std::string& password) {
        return server.post("/api/auth/login", json(game::loggedUser{name, password, "dev"}));
    };
    Reply ok = login("BOB", "right-pass");
    ASSERT_EQ(ok.status(), 200) << ok.body;
    EXPECT_EQ(server.profile(as<game::LoginResponse>(ok).token).username, "bob");

    EXPECT_EQ(login("nobody", "right-pass").status(), 401);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login("bob", "wrong").status(), 401) << i;
    // Locked: even the right password is refused until the minute is over.
    EXPECT_EQ(login("bob", "right-pass").status(), 429);
    EXPECT_EQ(login("Bob", "right-pass").status(), 429);
    server.advance(61 * 1000);
    EXPECT_EQ(login("bob", "right-pass").status(), 200);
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
    auto call = [&](const std::string& method, const std::string& path, const std::string& t) {
        return method == "GET" ? server.get(path, t) : server.post(path, std::string("{}"), t);
    };
    for (auto [method, path] : endpoints) {
        for (const std::string& bad : {std::string(), std::string("0123abcd"), token + "x"}) {
            Reply reply = call(method, path, bad);
            EXPECT_EQ(reply.httpStatus, 200) << path;
            EXPECT_EQ(reply.status(), 401) << path << " " << reply.body;
        }
        EXPECT_NE(call(method, path, token).status(), 401) << path;
    }
    server.advance(31LL * 24 * 3600 * 1000);
    for (auto [method, path] : endpoints)
        EXPECT_EQ(call(method, path, token).status(), 401) << path;
}

TEST(Accounts, ATokenActsOnlyForItsOwnAccount) {
    TestServer server;
    std::string ann = server.registerPlayer("ann");
    std::string bob = server.registerPlayer("bob");
    for (const char* name : {"ann", "bob"}) {
        server.editAccount(name, [](AccountRow& a) {
            a.level = 2;
            a.coin = 400;
        });
    }
    Reply reply = server.post("/api/hero/buy", json(game::SelectHero{"hero-zombie"}), bob);
    ASSERT_EQ(reply.status(), 200) << reply.body;
    EXPECT_EQ(as<game::GeneralResponseWithPlayer>(reply).player.username, "bob");
    EXPECT_EQ(server.profile(bob).coin, 100);
    game::Player annNow = server.profile(ann);
    EXPECT_EQ(annNow.coin, 400);
    EXPECT_EQ(annNow.unlockedHeros, std::vector<std::string>{"boy"});
    // Another player's battle is not this player's to end.
    auto started = as<game::GameStartedResponse>(
        server.post("/api/player/game/started", json(game::GameStartedData{}), ann));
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
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    spdlog::set_level(spdlog::level::trace);
    std::string token;
    {
        TestServer server;
        token = server.registerPlayer("dave", "hunter22");
        Reply login =
            server.post("/api/auth/login", json(game::loggedUser{"dave", "hunter22", "d"}));
        server.post("/api/auth/login", json(game::loggedUser{"dave", "wrongpass", "d"}));
        server.get("/api/player/profile", as<game::LoginResponse>(login).token);
        server.get("/friends/add?ref=dave&password=hunter22");
    }
    spdlog::set_default_logger(previous);
    std::string log = captured.str();
    EXPECT_NE(log.find("/api/auth/login"), std::string::npos);
    EXPECT_EQ(log.find("hunter22"), std::string::npos);
    EXPECT_EQ(log.find("wrongpass"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find("$argon2id$"), std::string::npos);
}

}  // namespace
}  // namespace server::testing
