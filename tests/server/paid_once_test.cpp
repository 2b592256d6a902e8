// Every paying request of the web API killed at each step of its life (SIGKILL, through the
// server's --kill-at hook or from outside once the reply came), then the same request sent
// again with the same Idempotency-Key to the restarted server: it is paid once, and the
// repeat gets the reply the request would have had.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "server/service/kill_points.h"
#include "test_server.h"
#include "tests/fixtures/local_server/local_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Runs SQL on the database of a stopped server, as the server itself holds it (exclusive
// locking, so that no shared-memory index is left behind).
void editDatabase(const fixtures::LocalServer& server, const std::string& sql) {
    SQLite::Database db(server.databasePath().string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA locking_mode = EXCLUSIVE");
    db.exec(sql);
}

struct Route {
    const char* path;
    // Set-up on the running server before the paying request; returns its body.
    std::function<std::string(const HttpClient&, const std::string& token)> prepare;
    // SQL run on the stopped server after prepare (a player's level, a battle's start).
    const char* sql;
};

const std::vector<Route>& routes() {
    static const std::vector<Route> all = {
        {"/api/hero/buy", [](auto&, auto&) { return std::string(R"({"heroId":"hero-zombie"})"); },
         "UPDATE accounts SET level = 2, coin = 1000"},
        {"/api/hero/upgrade",
         [](auto&, auto&) { return std::string(R"({"heroId":"hero-boy","testMode":true})"); },
         "UPDATE accounts SET level = 3, coin = 1000"},
        {"/api/player/shop/buy",
         [](auto&, auto&) { return std::string(R"({"shopItemId":"gold-free","withAds":true})"); },
         "SELECT 1"},
        {"/api/player/game/started",
         [](auto&, auto&) {
             return std::string(R"({"boosters":[0,2],"freeBoosters":[],"hardMode":false})");
         },
         "SELECT 1"},
        {"/api/player/game/ended",
         [](const HttpClient& client, const std::string& token) {
             Reply started = client.post("/api/player/game/started",
                                         std::string(R"({"boosters":[],"freeBoosters":[],)"
                                                     R"("hardMode":false})"),
                                         token, {"Idempotency-Key: setup-start"});
             EXPECT_EQ(started.status(), 200) << started.body;
             return json{{"battleId", started.json().value("battleId", "")}, {"winStatus", 1}}
                 .dump();
         },
         "UPDATE battles SET started_at_ms = started_at_ms - 30000"},
    };
    return all;
}

// What a player ends with: the profile and the heroes' levels.
std::string holdings(const HttpClient& client, const std::string& token) {
    json profile = client.get("/api/player/profile", token).json()["player"];
    json heroes = client.get("/api/hero", token).json()["heros"];
    json levels = json::object();
    for (const auto& h : heroes)
        levels[h.value("name", "")] = h.value("playerLevel", 0);
    return profile.dump() + " " + levels.dump();
}

// A reply without what differs from run to run (a new battle's id).
std::string comparable(const std::string& body) {
    json j = json::parse(body, nullptr, false);
    if (j.is_object() && j.contains("battleId")) j["battleId"] = "";
    return j.dump();
}

struct Outcome {
    std::string firstReply;   // empty when the first request got no answer
    std::string repeatReply;  // the same request after the restart
    std::string held;         // what the player holds at the end
};

// One player, one paying request killed at `point` ("" for after its reply, nullptr for never),
// the server started again and the request repeated with its key.
Outcome payKilledAt(const Route& route, const char* point) {
    fixtures::LocalServer server;
    EXPECT_TRUE(server.running()) << server.firstLine();
    HttpClient client(server.baseUrl());
    Reply reg = client.post("/api/auth/register",
                            json(game::registeredUser{"dev", "payer", "secret1", "", ""}).dump());
    const std::string token = reg.json().value("token", "");
    const std::string body = route.prepare(client, token);
    EXPECT_TRUE(WIFEXITED(server.stop(SIGTERM)));
    editDatabase(server, route.sql);

    if (point && *point) server.options().extraArgs = {"--kill-at", point};
    EXPECT_TRUE(server.start()) << server.firstLine();
    const std::vector<std::string> key = {"Idempotency-Key: pay-1"};
    Outcome run;
    Reply first = client.post(route.path, body, token, key);
    if (point && *point) {
        // Killed by its own hook: no answer, and the process ended by SIGKILL.
        EXPECT_EQ(first.httpStatus, 0) << route.path << " " << point << ": " << first.body;
        const int status = server.stop(0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point;
    } else {
        EXPECT_EQ(first.httpStatus, 200);
        run.firstReply = first.body;
        if (point) server.stop(SIGKILL);
    }
    if (point) {
        server.options().extraArgs = {};
        EXPECT_TRUE(server.start()) << server.firstLine();
    }
    run.repeatReply = client.post(route.path, body, token, key).body;
    // And once more: nothing further is paid.
    EXPECT_EQ(client.post(route.path, body, token, key).body, run.repeatReply) << route.path;
    run.held = holdings(client, token);
    return run;
}

TEST(PaidOnce, AKillAtEachStepOfAPayingRequestThenItsRepeatPaysOnce) {
    struct Point {
        const char* what;
        const char* name;  // "" : killed from outside once the reply came
    };
    const Point points[] = {
        {"before the change", kill_points::kPayingRequestRead.data()},
        {"inside its transaction", kill_points::kPayingChangeMade.data()},
        {"after the commit, before the reply", kill_points::kPayingChangeCommitted.data()},
        {"after the reply", ""},
    };
    for (const Route& route : routes()) {
        const Outcome never = payKilledAt(route, nullptr);
        ASSERT_EQ(json::parse(never.firstReply).value("status", 0), 200)
            << route.path << ": " << never.firstReply;
        ASSERT_EQ(never.repeatReply, never.firstReply) << route.path;
        for (const Point& point : points) {
            SCOPED_TRACE(std::string(route.path) + ", killed " + point.what);
            const Outcome killed = payKilledAt(route, point.name);
            EXPECT_EQ(killed.held, never.held);
            EXPECT_EQ(comparable(killed.repeatReply), comparable(never.firstReply));
            if (!killed.firstReply.empty()) {
                EXPECT_EQ(killed.repeatReply, killed.firstReply);
            }
        }
    }
}

}  // namespace
}  // namespace server::testing
