// The quorvi-server program stopped and started again under two players in a battle: killed
// outright at any point of a battle's life, the next start settles the battle once and each
// player is told once at their next join; stopped with SIGTERM, it lets the battle finish first.
// Short battles (--battle-seconds) keep the suite quick.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "game/state/records/records_json.h"
#include "protocol_client.h"
#include "server/service/kill_points.h"
#include "tests/fixtures/local_server/local_server.h"
#include "tests/server/test_server.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
using platform::ValueList;
using platform::ValueMap;
using server::testing::HttpClient;
using testing::dataOf;
using testing::messageOf;
using testing::ProtocolClient;

constexpr int kStartGold = 250;
constexpr int kEntry = 20;
constexpr int kBooster = 34;

fixtures::LocalServerOptions shortBattles() {
    fixtures::LocalServerOptions o;
    o.extraArgs = {"--bot-after", "0", "--battle-seconds", "4", "--drain-seconds", "40"};
    o.captureLog = true;
    o.logLevel = "info";
    return o;
}

// The log of every start so far, or of the starts after `from` characters of it.
std::string logOf(const fixtures::LocalServer& server, std::size_t from = 0) {
    std::ifstream in(server.logPath());
    std::stringstream s;
    s << in.rdbuf();
    const std::string all = s.str();
    return from < all.size() ? all.substr(from) : std::string();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const std::string* typeOf(const ValueMap& frame) {
    const ValueMap* m = messageOf(frame);
    return m ? m->stringAt("type") : nullptr;
}

// One player over the web API and the room protocol.
struct Player {
    std::string name, token;
    std::unique_ptr<ProtocolClient> room;
    std::string battleId, playerId;

    Player(const HttpClient& web, std::string n) : name(std::move(n)) {
        const auto reply =
            web.post("/api/auth/register",
                     nlohmann::json(game::registeredUser{"dev-" + name, name, "secret1", "", ""}));
        token = reply.json().value("token", "");
    }
    void connect(int port) {
        room = std::make_unique<ProtocolClient>(port);
        room->joinAndWait(token);
    }
    void search(std::initializer_list<int> bought = {}) {
        ValueList ids;
        for (int id : bought)
            ids.emplace_back(static_cast<std::int32_t>(id));
        room->message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                               {"boosters", ids},
                                               {"freeBoosters", ValueList{}},
                                               {"hardMode", false}});
    }
    // The search's reply with this "founded" code.
    ValueMap searchReply(int founded) {
        return room->waitFor([&](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return typeOf(f) && *typeOf(f) == "match_making" && d &&
                   d->byteAt("founded") == static_cast<std::uint8_t>(founded);
        });
    }
    void found() {
        const ValueMap f = searchReply(1);
        battleId = *dataOf(f)->stringAt("battleId");
        playerId = *dataOf(f)->mapAt("player")->stringAt("id");
    }
    void ready() { room->message("game_ready", ValueMap{{"battleId", battleId}}); }
    void tap() {
        room->message("in_match", ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    int gold(const HttpClient& web) const {
        return web.get("/api/player/profile", token).json()["player"].value("coin", -1);
    }
};

// What a fresh join is told: the "match_finished" frames before the status.
struct Told {
    int cancelled = 0;
    int played = 0;
    std::string battleId;
    std::string message;
};

Told joinAndAsk(Player& p, int port) {
    p.connect(port);
    p.room->message(ValueMap{{"type", "get_match_status"}});
    Told told;
    for (;;) {
        auto f = p.room->next(10s);
        if (!f) {
            ADD_FAILURE() << p.name << ": no match status";
            return told;
        }
        const std::string* type = typeOf(*f);
        if (!type) continue;
        if (*type == "match_status") return told;
        if (*type != "match_finished") continue;
        const ValueMap* d = dataOf(*f);
        if (d && d->byteAt("status") == std::uint8_t{1}) {
            ++told.cancelled;
            told.battleId = *d->stringAt("battleId");
            told.message = *d->stringAt("message");
        } else {
            ++told.played;
        }
    }
}

// A battle of ann (one bought booster) and bob, on to the point named, then SIGKILL at a random
// moment around it. Whatever the moment, after the restart each player has either been told of
// a cancelled battle and has every coin back, or has not (nothing was charged, or the result
// was paid), and nobody is paid twice or told twice.
TEST(Restarts, AKilledServerSettlesEachBattleOnceAtItsNextStartAndTellsEachPlayerOnce) {
    enum class Point { searching, paired, running, ended };
    struct Case {
        const char* name;
        Point point;
        bool expectSettled;
    } cases[] = {
        {"one player searching", Point::searching, false},
        {"paired, before the start", Point::paired, true},
        {"running", Point::running, true},
        {"ended", Point::ended, false},
    };
    std::mt19937 rng(std::random_device{}());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::LocalServer server(shortBattles());
        ASSERT_TRUE(server.running()) << server.firstLine();
        HttpClient web(server.baseUrl());
        Player ann(web, "ann"), bob(web, "bob");
        ann.connect(server.port());
        bob.connect(server.port());
        ann.search({1});
        ann.searchReply(0);
        int annResult = 0, bobResult = 0;  // what a stored result paid, net
        if (c.point != Point::searching) {
            bob.search();
            ann.found();
            bob.found();
        }
        if (c.point == Point::running || c.point == Point::ended) {
            ann.ready();
            bob.ready();
            ann.room->waitForMessage("game_ready");
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1500));
            ann.tap();
        }
        if (c.point == Point::ended) {
            for (Player* p : {&ann, &bob}) {
                const ValueMap f = p->room->waitForMessage("match_finished", 15s);
                const ValueMap* d = dataOf(f);
                ASSERT_TRUE(d);
                (p == &ann ? annResult : bobResult) = std::stoi(*d->stringAt("earnedCoin"));
            }
        }
        // Whatever the store was doing at that moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 50));
        const int status = server.stop(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
        ann.room.reset();
        bob.room.reset();

        std::size_t logFrom = logOf(server).size();
        ASSERT_TRUE(server.start()) << server.firstLine();
        const Told annTold = joinAndAsk(ann, server.port());
        const Told bobTold = joinAndAsk(bob, server.port());
        EXPECT_EQ(annTold.cancelled, c.expectSettled ? 1 : 0);
        EXPECT_EQ(bobTold.cancelled, c.expectSettled ? 1 : 0);
        EXPECT_EQ(annTold.played + bobTold.played, 0);  // a result is not told again
        if (c.expectSettled) {
            EXPECT_EQ(annTold.battleId, ann.battleId);
            EXPECT_EQ(annTold.message, "Match cancelled, your gold was returned");
            EXPECT_EQ(count(logOf(server, logFrom), "settled after a restart"), 2u)
                << logOf(server, logFrom);
            EXPECT_NE(web.get("/metrics").body.find("quorvi_game_battles_settled_total 2"),
                      std::string::npos);
        }
        // Every coin back after a settlement, the result paid once after an end.
        EXPECT_EQ(ann.gold(web), kStartGold + annResult);
        EXPECT_EQ(bob.gold(web), kStartGold + bobResult);
        if (c.point == Point::ended) {
            EXPECT_NE(annResult, 0);
        }
        // Told once: the next start and the next join tell nothing more.
        ann.room.reset();
        bob.room.reset();
        ASSERT_EQ(server.stop(SIGTERM), 0);
        logFrom = logOf(server).size();
        ASSERT_TRUE(server.start()) << server.firstLine();
        EXPECT_EQ(joinAndAsk(ann, server.port()).cancelled, 0);
        EXPECT_EQ(joinAndAsk(bob, server.port()).cancelled, 0);
        EXPECT_EQ(ann.gold(web), kStartGold + annResult);
        EXPECT_EQ(count(logOf(server, logFrom), "settled after a restart"), 0u);
    }
}

// A result its player was away for is kept in the store too: a restart, stopped or killed,
// still tells it at their next join, once.
TEST(Restarts, AResultKeptForAnAbsentPlayerIsToldOnceAfterARestart) {
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        fixtures::LocalServer server(shortBattles());
        ASSERT_TRUE(server.running()) << server.firstLine();
        HttpClient web(server.baseUrl());
        Player ann(web, "ann"), bob(web, "bob");
        ann.connect(server.port());
        bob.connect(server.port());
        ann.search();
        ann.searchReply(0);
        bob.search();
        ann.found();
        bob.found();
        ann.ready();
        bob.ready();
        ann.room->waitForMessage("game_ready");
        bob.room.reset();  // bob's game goes away
        ann.tap();
        ann.room->waitForMessage("match_finished", 15s);
        std::this_thread::sleep_for(300ms);
        ann.room.reset();
        server.stop(signal);
        ASSERT_TRUE(server.start()) << server.firstLine();
        const Told bobTold = joinAndAsk(bob, server.port());
        EXPECT_EQ(bobTold.played, 1);
        EXPECT_EQ(bobTold.cancelled, 0);
        EXPECT_EQ(joinAndAsk(ann, server.port()).played, 0);
        EXPECT_EQ(joinAndAsk(bob, server.port()).played, 0);
        EXPECT_EQ(bob.gold(web), kStartGold - kEntry + 10);  // the loss, paid once
    }
}

// SIGTERM in the middle of a battle: the search is over for newcomers, the battle runs to its
// result, both players get it, and only then does the server stop; nothing is left to settle.
TEST(Restarts, TermLetsTheRunningBattleFinishAndRefusesNewSearches) {
    fixtures::LocalServer server(shortBattles());
    ASSERT_TRUE(server.running()) << server.firstLine();
    HttpClient web(server.baseUrl());
    Player ann(web, "ann"), bob(web, "bob"), cat(web, "cat");
    for (Player* p : {&ann, &bob, &cat})
        p->connect(server.port());
    ann.search({0});
    ann.searchReply(0);
    bob.search();
    ann.found();
    bob.found();
    ann.ready();
    bob.ready();
    ann.room->waitForMessage("game_ready");

    ::kill(server.pid(), SIGTERM);
    const auto stopping = [&] {
        return logOf(server).find("no new searches") != std::string::npos;
    };
    for (auto until = std::chrono::steady_clock::now() + 5s;
         !stopping() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(stopping()) << logOf(server);
    cat.search();
    const ValueMap refused = cat.searchReply(5);
    EXPECT_EQ(*dataOf(refused)->stringAt("message"),
              "The server is restarting, try again in a minute");
    // The battle is still served: taps are echoed, and the result comes to both.
    ann.tap();
    ann.room->waitForMessage("in_match");
    int annNet = 0, bobNet = 0;
    for (Player* p : {&ann, &bob}) {
        const ValueMap f = p->room->waitForMessage("match_finished", 15s);
        ASSERT_TRUE(dataOf(f));
        EXPECT_EQ(dataOf(f)->byteAt("status"), std::uint8_t{0});
        EXPECT_EQ(*dataOf(f)->stringAt("battleId"), ann.battleId);
        (p == &ann ? annNet : bobNet) = std::stoi(*dataOf(f)->stringAt("earnedCoin"));
    }
    // Then the server goes by itself.
    for (Player* p : {&ann, &bob, &cat})
        EXPECT_EQ(p->room->waitForClose(10s), 1001) << p->name;
    EXPECT_EQ(server.stop(SIGTERM), 0);
    const std::string log = logOf(server);
    EXPECT_NE(log.find("every battle has ended"), std::string::npos) << log;
    EXPECT_EQ(count(log, "paired: battle " + ann.battleId), 1u) << log;
    EXPECT_EQ(count(log, "battle " + ann.battleId + " started"), 1u) << log;
    EXPECT_EQ(count(log, "battle " + ann.battleId + " finished"), 1u) << log;
    EXPECT_EQ(log.find(ann.token), std::string::npos);

    const std::size_t logFrom = log.size();
    ASSERT_TRUE(server.start()) << server.firstLine();
    EXPECT_EQ(logOf(server, logFrom).find("settled after a restart"), std::string::npos);
    EXPECT_EQ(joinAndAsk(ann, server.port()).cancelled, 0);
    EXPECT_EQ(ann.gold(web), kStartGold + annNet);
    EXPECT_EQ(bob.gold(web), kStartGold + bobNet);
    EXPECT_EQ(annNet, (annNet > bobNet ? 60 : annNet == bobNet ? 30 : 10) - kEntry - kBooster);
    EXPECT_EQ(cat.gold(web), kStartGold);
}

// Killed exactly at the entry charge of a pairing (the first of its two players): inside its
// transaction nothing was charged and nothing is settled; right after its commit the one
// charged player is settled once, gets every coin back and is told once. Nobody pays twice.
TEST(Restarts, AKillAtTheEntryChargeLeavesEveryoneWithTheirGold) {
    struct Case {
        std::string_view point;
        int settled;
    } cases[] = {
        {kill_points::kOnlineChargeMade, 0},
        {kill_points::kOnlineChargeCommitted, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.point));
        fixtures::LocalServerOptions options = shortBattles();
        options.extraArgs.push_back("--kill-at");
        options.extraArgs.push_back(std::string(c.point));
        fixtures::LocalServer server(options);
        ASSERT_TRUE(server.running()) << server.firstLine();
        HttpClient web(server.baseUrl());
        Player ann(web, "ann"), bob(web, "bob");
        ann.connect(server.port());
        bob.connect(server.port());
        ann.search({1});
        ann.searchReply(0);
        bob.search();
        // The pairing charges at once, and the hook ends the process there.
        const int status = server.stop(0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ann.room.reset();
        bob.room.reset();

        server.options().extraArgs = shortBattles().extraArgs;
        ASSERT_TRUE(server.start()) << server.firstLine();
        const Told annTold = joinAndAsk(ann, server.port());
        const Told bobTold = joinAndAsk(bob, server.port());
        EXPECT_EQ(annTold.cancelled + bobTold.cancelled, c.settled);
        EXPECT_EQ(ann.gold(web), kStartGold);
        EXPECT_EQ(bob.gold(web), kStartGold);
        ann.room.reset();
        bob.room.reset();
        EXPECT_EQ(
            joinAndAsk(ann, server.port()).cancelled + joinAndAsk(bob, server.port()).cancelled, 0);
    }
}

}  // namespace
}  // namespace server::online
