// Real quorvi-server processes as three nodes of one cluster behind one address: the node of a
// running battle is killed outright. Its players come back through the same address to a live
// node within seconds; the battle is settled once by the rule for battles that could not
// finish (the entry given back), each player is told once, and the store shows nothing paid
// twice and nothing lost, also after the dead node starts again.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "game/state/records/records_json.h"
#include "server/store/postgres_store.h"
#include "server/store/store.h"
#include "tests/fixtures/cluster_nodes/cluster_nodes.h"
#include "tests/fixtures/cluster_nodes/node_front.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"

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

const std::string* typeOf(const ValueMap& frame) {
    const ValueMap* m = messageOf(frame);
    return m ? m->stringAt("type") : nullptr;
}

const std::string* opOf(const ValueMap& frame) {
    return frame.stringAt("op");
}

// One player over the web API and the room protocol, both through the cluster's one address.
struct Player {
    std::string name, token;
    std::unique_ptr<ProtocolClient> room;
    std::string battleId, playerId;
    std::function<int(const std::string& url)> route;

    Player(const HttpClient& web, std::string n) : name(std::move(n)) {
        const auto reply =
            web.post("/api/auth/register",
                     nlohmann::json(game::registeredUser{"dev-" + name, name, "secret1", "", ""}));
        token = reply.json().value("token", "");
    }
    int gold(const HttpClient& web) const {
        return web.get("/api/player/profile", token).json()["player"].value("coin", -1);
    }

    // Connects and joins as the game does after a drop: a refused connection, or a join not
    // taken where it landed (an error, or a move elsewhere that cannot be followed yet), is
    // tried again a little later. False when no join was taken by the deadline.
    // A redirect to a node's own path ("/ws/node-2") is followed at once to the port that
    // `route` gives it, as the proxy of a deployment routes that path; a later try starts
    // from `port` again.
    bool join(int port, std::chrono::seconds patience = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int next = port;
        while (std::chrono::steady_clock::now() < deadline) {
            const int at = std::exchange(next, port);
            room.reset();
            try {
                room = std::make_unique<ProtocolClient>(static_cast<unsigned short>(at));
            } catch (const std::exception&) {
                std::this_thread::sleep_for(100ms);
                continue;
            }
            room->join(token);
            bool redirected = false;
            while (auto f = room->next(5s)) {
                const std::string* op = opOf(*f);
                if (op && *op == "joined") return true;
                if (op && *op == "redirect" && route && f->stringAt("url")) {
                    if (const int to = route(*f->stringAt("url")); to > 0) {
                        next = to;
                        redirected = true;
                    }
                }
                if (op && *op != "state" && *op != "msg") break;
            }
            if (!redirected) std::this_thread::sleep_for(200ms);
        }
        room.reset();
        return false;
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
    void found() {
        const ValueMap f = room->waitFor([](const ValueMap& frame) {
            const ValueMap* d = dataOf(frame);
            return d && d->byteAt("founded") == std::uint8_t{1};
        });
        ASSERT_TRUE(dataOf(f)) << name << " found no rival";
        battleId = *dataOf(f)->stringAt("battleId");
        playerId = *dataOf(f)->mapAt("player")->stringAt("id");
    }
    void ready() { room->message("game_ready", ValueMap{{"battleId", battleId}}); }
    void tap() {
        room->message("in_match", ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    // Asks for the match status on the joined room; the cancelled battles told before it.
    std::vector<std::string> cancelledBeforeStatus() {
        room->message(ValueMap{{"type", "get_match_status"}});
        std::vector<std::string> told;
        while (auto f = room->next(10s)) {
            const std::string* type = typeOf(*f);
            if (!type) continue;
            if (*type == "match_status") return told;
            const ValueMap* d = dataOf(*f);
            if (*type == "match_finished" && d && d->byteAt("status") == std::uint8_t{1}) {
                told.push_back(*d->stringAt("battleId"));
                EXPECT_EQ(*d->stringAt("message"), "Match cancelled, your gold was returned");
            }
        }
        ADD_FAILURE() << name << ": no match status";
        return told;
    }
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct NodeLost : ::testing::Test {
    // Battles long enough to be running when the node dies, however loaded the machine.
    fixtures::ClusterNodes cluster{
        {.nodes = 3, .extraArgs = {"--bot-after", "0", "--battle-seconds", "30"}}};

    void SetUp() override {
        if (cluster.skipped()) GTEST_SKIP() << cluster.missing();
        ASSERT_TRUE(cluster.missing().empty()) << cluster.missing();
    }
    // The battle's rows as the shared database has them.
    std::vector<BattleRow> rowsOf(const std::string& battleId) {
        PostgresStore store(cluster.store());
        std::vector<BattleRow> rows;
        store.read([&](StoreTx& tx) { rows = tx.battleSides(battleId); });
        return rows;
    }
    bool settled(const std::string& battleId) {
        const auto rows = rowsOf(battleId);
        if (rows.empty()) return false;
        for (const BattleRow& r : rows)
            if (!r.endedAtMs) return false;
        return true;
    }
};

TEST_F(NodeLost, ItsBattleIsSettledOnceAndBothPlayersAreToldOnceOnAnotherNode) {
    fixtures::NodeFront front({cluster.port(0), cluster.port(1), cluster.port(2)});
    HttpClient web(front.baseUrl());
    Player ann(web, "ann"), bob(web, "bob");
    ann.route = bob.route = [this](const std::string& url) {
        for (int i = 0; i < cluster.size(); ++i)
            if (url == "/ws/" + fixtures::ClusterNodes::nameOf(i)) return cluster.port(i);
        return 0;
    };
    ASSERT_TRUE(ann.join(front.port()));
    ASSERT_TRUE(bob.join(front.port()));
    ASSERT_EQ(front.lastNode(), 0);
    ann.search({1});
    bob.search();
    ann.found();
    bob.found();
    ASSERT_EQ(ann.battleId, bob.battleId);
    ann.ready();
    bob.ready();
    ann.room->waitForMessage("game_ready");
    ann.tap();
    ann.room->waitForMessage("in_match");
    EXPECT_EQ(ann.gold(web), kStartGold - 20 - 34);
    EXPECT_EQ(bob.gold(web), kStartGold - 20);

    cluster.kill(0);
    const auto killed = std::chrono::steady_clock::now();
    // Each player hears the loss as a closed connection and comes back at once.
    for (Player* p : {&ann, &bob}) {
        p->room->waitForClose(5s);
        ASSERT_TRUE(p->join(front.port())) << p->name;
        EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s) << p->name;
        EXPECT_NE(front.lastNode(), 0);
    }
    // Told at the first join that finds the battle settled: the dead node's battles are
    // settled a few seconds after its heartbeat stopped, and whichever join comes next tells.
    std::vector<std::string> annTold = ann.cancelledBeforeStatus();
    std::vector<std::string> bobTold = bob.cancelledBeforeStatus();
    const auto deadline = killed + 30s;
    while (!settled(ann.battleId) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(settled(ann.battleId));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s);
    for (auto [p, told] : {std::pair{&ann, &annTold}, std::pair{&bob, &bobTold}}) {
        if (told->empty()) {
            ASSERT_TRUE(p->join(front.port())) << p->name;
            *told = p->cancelledBeforeStatus();
        }
        EXPECT_EQ(*told, std::vector<std::string>{ann.battleId}) << p->name;
    }

    // The entry back once, on every node's word and in the store.
    EXPECT_EQ(ann.gold(web), kStartGold);
    EXPECT_EQ(bob.gold(web), kStartGold);
    for (const BattleRow& r : rowsOf(ann.battleId)) {
        EXPECT_EQ(r.winStatus, kBattleAbandoned);
        EXPECT_EQ(r.node, fixtures::ClusterNodes::nameOf(0));
        EXPECT_FALSE(r.toTell);
    }
    EXPECT_EQ(rowsOf(ann.battleId).size(), 2u);
    const std::string settledLine = "node node-1: 2 open battle rows settled";
    EXPECT_EQ(count(cluster.log(1), settledLine) + count(cluster.log(2), settledLine), 1u)
        << cluster.log(1) << cluster.log(2);

    // The dead node starts again: nothing is left for it to settle, nobody is told again,
    // and the two play on.
    ASSERT_TRUE(cluster.start(0)) << cluster.missing();
    EXPECT_EQ(count(cluster.log(0), "settled after a restart"), 0u) << cluster.log(0);
    for (Player* p : {&ann, &bob}) {
        ASSERT_TRUE(p->join(cluster.port(0))) << p->name;
        EXPECT_TRUE(p->cancelledBeforeStatus().empty()) << p->name;
    }
    EXPECT_EQ(ann.gold(web), kStartGold);
    EXPECT_EQ(bob.gold(web), kStartGold);
    ann.search();
    bob.search();
    ann.found();
    bob.found();
    EXPECT_EQ(ann.battleId, bob.battleId);
    EXPECT_EQ(ann.gold(web), kStartGold - 20);
    // The nodes gave Redis its password and wrote it nowhere.
    for (int i = 0; i < cluster.size(); ++i)
        EXPECT_EQ(cluster.log(i).find(cluster.redisPassword()), std::string::npos);
}

}  // namespace
}  // namespace server::online
