// Two game-server nodes on one PostgreSQL database and one Redis, each on its own port and
// naming it as its room URL: players who search on different nodes meet, the second one is
// sent to the waiter's node, and whatever an account has going on lives on one node, whose
// sessions a join elsewhere is sent to. Redis away or restarted empty costs no search its
// place.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "server/app/game_server_host.h"
#include "server/cluster/redis_client.h"
#include "server/cluster/redis_game_cluster.h"
#include "server/store/store.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"

namespace server::online {
namespace {

using namespace std::chrono_literals;
using platform::ValueList;
using platform::ValueMap;
using testing::dataOf;
using testing::messageOf;
using testing::ProtocolClient;

constexpr const char* kAway = "Matchmaking cannot be reached just now, try again in a minute";

// A loopback port free a moment ago: a node names its own address in its room URL before it
// listens.
unsigned short freePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

unsigned short portOf(const std::string& url) {
    const auto colon = url.rfind(':');
    const auto slash = url.find('/', colon);
    return static_cast<unsigned short>(std::stoi(url.substr(colon + 1, slash - colon - 1)));
}

std::string textAt(const ValueMap* m, const std::string& key) {
    const std::string* s = m ? m->stringAt(key) : nullptr;
    return s ? *s : std::string();
}

const std::string* opOf(const ValueMap& f) {
    return f.stringAt("op");
}

bool isMessage(const ValueMap& f, const std::string& type) {
    const ValueMap* m = messageOf(f);
    return m && m->stringAt("type") && *m->stringAt("type") == type;
}

struct Node {
    std::unique_ptr<GameServerHost> host;
    std::unique_ptr<server::testing::TestServer> web;
    unsigned short port = 0;
    GameServer& game() { return host->gameServer(); }
};

// A room client that follows a redirect as the game's does: it reads the close 4011, opens a
// connection to the URL and sends the same join again, at most three times in a row.
struct Roamer {
    std::string token;
    std::unique_ptr<ProtocolClient> client;
    unsigned short port = 0;
    int followed = 0;
    std::string battleId, playerId;

    void open(unsigned short p) {
        port = p;
        client = std::make_unique<ProtocolClient>(p);
        client->join(token);
    }
    std::string join(unsigned short p) {
        open(p);
        return joined();
    }
    std::string joined() {
        for (int hop = 0; hop <= 3; ++hop) {
            ValueMap f = client->waitFor([](const ValueMap& f) {
                return opOf(f) && (*opOf(f) == "joined" || *opOf(f) == "redirect");
            });
            if (!opOf(f)) return "";
            if (*opOf(f) == "joined") return *f.stringAt("sessionId");
            follow(f);
        }
        ADD_FAILURE() << "more than three redirects in a row";
        return "";
    }
    void follow(const ValueMap& redirect) {
        const std::string url = *redirect.stringAt("url");
        EXPECT_EQ(client->waitForClose(), 4011);
        ++followed;
        open(portOf(url));
    }
    // The next room message of the type, following a redirect on the way.
    ValueMap waitFor(const std::function<bool(const ValueMap&)>& match) {
        for (;;) {
            ValueMap f = client->waitFor(
                [&](const ValueMap& f) { return (opOf(f) && *opOf(f) == "redirect") || match(f); });
            if (!opOf(f) || *opOf(f) != "redirect") return f;
            follow(f);
            joined();
        }
    }
    ValueMap message(const std::string& type) {
        return waitFor([&](const ValueMap& f) { return isMessage(f, type); });
    }
    void search() {
        client->message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                                 {"boosters", ValueList{}},
                                                 {"freeBoosters", ValueList{}},
                                                 {"hardMode", false}});
    }
    ValueMap found() {
        ValueMap f = waitFor([](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return isMessage(f, "match_making") && d && d->byteAt("founded") &&
                   *d->byteAt("founded") == 1;
        });
        const ValueMap* d = dataOf(f);
        if (!d) return {};
        battleId = *d->stringAt("battleId");
        playerId = *d->mapAt("player")->stringAt("id");
        return *d;
    }
    // The answer to a search that is not a waiting one.
    ValueMap searchAnswer() {
        ValueMap f = waitFor([](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return isMessage(f, "match_making") &&
                   !(d && d->byteAt("founded") && *d->byteAt("founded") == 0 &&
                     messageOf(f)->boolAt("status") == true);
        });
        return dataOf(f) ? *dataOf(f) : ValueMap{};
    }
};

// Both found replies of a pairing, read at once: each player's waits on its own connection.
void bothFound(Roamer& first, Roamer& second) {
    auto secondFound = std::async(std::launch::async, [&] { return second.found(); });
    first.found();
    secondFound.get();
}

struct TwoGameNodes : ::testing::Test {
    void SetUp() override {
        QUORVI_NEED_POSTGRES();
        QUORVI_NEED_REDIS();
        fixtures::LocalRedis::shared().flush();
        store = fixtures::LocalPostgres::shared().freshDatabase();
        a = node("node-a");
        b = node("node-b");
    }

    std::unique_ptr<Node> node(const std::string& name) {
        auto n = std::make_unique<Node>();
        n->port = freePort();
        server::testing::TestServer::Setup setup;
        setup.store = store;
        setup.redis = fixtures::LocalRedis::shared().address();
        setup.redisPassword = fixtures::LocalRedis::shared().password();
        setup.nodeName = name;
        setup.port = n->port;
        setup.roomUrl = "ws://127.0.0.1:" + std::to_string(n->port) + "/ws";
        setup.beforeStart = [n = n.get()](ServerApp& app) {
            GameServer::Settings s;
            s.seed = 11;
            s.botRivalAfter = {};  // two searchers always meet
            s.battleSeconds = 2;
            s.reservationWait = 2s;
            n->host = std::make_unique<GameServerHost>(app, s);
        };
        n->web = std::make_unique<server::testing::TestServer>(setup);
        return n;
    }

    Roamer player(const std::string& name) {
        Roamer r;
        r.token = a->web->registerPlayer(name);
        return r;
    }

    std::string store;
    std::unique_ptr<Node> a, b;
};

TEST_F(TwoGameNodes, SearchersOnTwoNodesMeetOnTheWaitersNodeAndArePaidOnce) {
    Roamer ann = player("ann"), bob = player("bob");
    ann.join(a->port);
    bob.join(b->port);
    ann.search();
    // Answered in the order asked, though the search's answer comes from Redis.
    ann.client->message(ValueMap{{"type", "get_match_status"}});
    ValueMap waiting = ann.waitFor([](const ValueMap& f) {
        return isMessage(f, "match_making") || isMessage(f, "match_status");
    });
    ASSERT_TRUE(isMessage(waiting, "match_making"));
    ASSERT_EQ(dataOf(waiting)->byteAt("founded"), std::uint8_t{0});
    EXPECT_EQ(dataOf(ann.message("match_status"))->byteAt("playerStatus"), std::uint8_t{1});
    const std::string annBattle = *dataOf(waiting)->stringAt("battleId");
    bob.search();
    // Both read at once, as two devices do: bob follows his redirect while ann waits.
    bothFound(ann, bob);
    // The battle is ann's, on her node; bob was sent there once.
    EXPECT_EQ(ann.battleId, annBattle);
    EXPECT_EQ(bob.battleId, annBattle);
    EXPECT_EQ(bob.port, a->port);
    EXPECT_EQ(bob.followed, 1);
    EXPECT_EQ(ann.followed, 0);
    EXPECT_EQ(b->game().stats().crossNodePairings, 1u);
    EXPECT_EQ(b->game().stats().redirects, 1u);

    for (Roamer* r : {&ann, &bob})
        r->client->message("game_ready", ValueMap{{"battleId", r->battleId}});
    for (int i = 0; i < 5; ++i)
        bob.client->message("in_match",
                            ValueMap{{"battleId", bob.battleId}, {"playerId", bob.playerId}});
    ValueMap annResult = *dataOf(ann.message("match_finished"));
    ValueMap bobResult = *dataOf(bob.message("match_finished"));
    EXPECT_EQ(annResult.byteAt("winnerTeam"), bobResult.byteAt("winnerTeam"));
    // Each paid the entry once and was paid the result once: the totals told are the stored ones.
    for (auto [r, result] : {std::pair{&ann, &annResult}, std::pair{&bob, &bobResult}}) {
        const auto stored = b->web->profile(r->token);
        EXPECT_EQ(*result->mapAt("player")->stringAt("coin"), std::to_string(stored.coin));
        EXPECT_NE(stored.coin, 250);
    }
    std::vector<BattleRow> sides;
    a->web->app().store().read([&](StoreTx& tx) { sides = tx.battleSides(annBattle); });
    ASSERT_EQ(sides.size(), 2u);
    for (const BattleRow& side : sides) {
        EXPECT_TRUE(side.endedAtMs.has_value());
        EXPECT_EQ(side.node, "node-a");
    }
}

// The second player never arrives: its waiter is held a moment, then searches on in its old
// place and meets the next one (on whichever node waited: a search put back that finds
// another waiting is the second player in turn, told its new battle before it moves).
TEST_F(TwoGameNodes, AWaiterWhoseSecondNeverComesSearchesOnInItsPlace) {
    Roamer ann = player("ann"), bob = player("bob"), cid = player("cid");
    ann.join(a->port);
    bob.join(b->port);
    cid.join(b->port);
    ann.search();
    ann.message("match_making");
    bob.search();
    bob.client->waitForOp("redirect");
    bob.client.reset();
    cid.search();
    bothFound(ann, cid);
    EXPECT_EQ(ann.battleId, cid.battleId);
    EXPECT_EQ(ann.port, cid.port);
    EXPECT_EQ(ann.followed + cid.followed, 1);
    EXPECT_EQ(a->web->profile(ann.token).coin, 250 - 20);
    EXPECT_EQ(a->web->profile(bob.token).coin, 250);
}

// The player who took a waiter's ticket is gone before it could be sent on: the waiter's node
// is told so and its search goes on at once, without waiting for a bot or its expiry.
TEST_F(TwoGameNodes, AWaiterWhoseTakerVanishedSearchesOnAtOnce) {
    Roamer ann = player("ann"), cid = player("cid");
    ann.join(a->port);
    cid.join(b->port);
    ann.search();
    ann.message("match_making");
    // A node-b player takes the ticket and leaves at once: what its node then tells node-a.
    RedisGameCluster phantom(
        std::make_shared<RedisClient>(fixtures::LocalRedis::shared().address(),
                                      fixtures::LocalRedis::shared().password()),
        "node-b", nullptr);
    ClusterSearch s;
    s.battleId = "never";
    const QueueAnswer taken = phantom.search(999, s);
    ASSERT_EQ(taken.kind, QueueAnswer::Kind::paired);
    phantom.reserve("node-a", Reservation{taken.battleId, taken.waiter, 0, {}});
    cid.search();
    bothFound(ann, cid);
    EXPECT_EQ(ann.battleId, cid.battleId);
}

// The waiter cancels while its second player is on the way: the cancel holds (nothing was
// charged), and the second, arriving, searches on and meets the next one.
TEST_F(TwoGameNodes, AWaiterWhoCancelsBeforeItsSecondArrivesLeavesItSearching) {
    Roamer ann = player("ann"), bob = player("bob"), dan = player("dan");
    ann.join(a->port);
    bob.join(b->port);
    dan.join(b->port);
    ann.search();
    ann.message("match_making");
    bob.search();
    ValueMap redirect = bob.client->waitForOp("redirect");
    ann.client->message("left_the_match", ValueMap{{"battleId", std::string()}});
    ann.message("left_the_match");
    bob.follow(redirect);
    bob.joined();
    bob.client->message(ValueMap{{"type", "get_match_status"}});
    EXPECT_EQ(dataOf(bob.message("match_status"))->byteAt("playerStatus"), std::uint8_t{1});
    dan.search();
    bothFound(bob, dan);
    EXPECT_EQ(bob.battleId, dan.battleId);
    // Nobody paid for the battle that did not happen.
    EXPECT_EQ(a->web->profile(ann.token).coin, 250);
}

TEST_F(TwoGameNodes, ASecondJoinOnTheOtherNodeIsSentHomeAndReplacesTheSession) {
    Roamer first = player("cid");
    first.join(a->port);
    Roamer second;
    second.token = first.token;
    const std::string session = second.join(b->port);
    EXPECT_FALSE(session.empty());
    EXPECT_EQ(second.port, a->port);
    EXPECT_EQ(second.followed, 1);
    EXPECT_EQ(first.client->waitForClose(), 4010);
    // The session is a node's own: a re-join that reaches the other node is sent there too.
    Roamer third;
    third.token = first.token;
    third.port = b->port;
    third.client = std::make_unique<ProtocolClient>(b->port);
    third.client->rejoin(session, first.token);
    EXPECT_FALSE(third.joined().empty());
    EXPECT_EQ(third.port, a->port);
}

// A node that stops lets its players who are in no battle be served elsewhere at once, while
// a player in a battle there is still sent to it.
TEST_F(TwoGameNodes, AStoppingNodeLetsItsIdlePlayersGoAndKeepsThoseInABattle) {
    Roamer eve = player("eve"), fay = player("fay"), gus = player("gus");
    eve.join(a->port);
    fay.join(a->port);
    gus.join(a->port);
    eve.search();
    eve.message("match_making");
    fay.search();
    eve.found();
    fay.found();
    a->game().drain();
    RedisClient redis(fixtures::LocalRedis::shared().address(),
                      fixtures::LocalRedis::shared().password());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           redis.command({"KEYS", "quorvi:home:*"}).elements.size() != 2)
        std::this_thread::sleep_for(20ms);
    Roamer gusAgain;
    gusAgain.token = gus.token;
    gusAgain.join(b->port);
    EXPECT_EQ(gusAgain.followed, 0);
    Roamer eveAgain;
    eveAgain.token = eve.token;
    eveAgain.join(b->port);
    EXPECT_EQ(eveAgain.port, a->port);
}

// The home node died with a battle open: the join elsewhere takes the home over and settles
// the battle before the player's first status, which tells of it.
TEST_F(TwoGameNodes, AJoinWhoseHomeDiedIsToldOfItsSettledBattleFirst) {
    Roamer dot = player("dot");
    std::int64_t id = 0;
    a->web->app().store().write([&](StoreTx& tx) {
        auto acc = tx.accountByName("dot");
        id = acc->id;
        acc->coin -= 20;
        tx.updateAccount(*acc);
        BattleRow row;
        row.id = "battle-of-a-dead-node";
        row.playerId = id;
        row.kind = BattleKind::online;
        row.startedAtMs = 1;
        row.paidCoin = 20;
        row.node = "node-gone";
        tx.addBattle(row);
    });
    RedisClient redis(fixtures::LocalRedis::shared().address(),
                      fixtures::LocalRedis::shared().password());
    redis.command({"SET", "quorvi:home:" + std::to_string(id), "node-gone"});
    dot.join(b->port);
    EXPECT_EQ(dot.followed, 0);
    dot.client->message(ValueMap{{"type", "get_match_status"}});
    ValueMap told = dot.message("match_finished");
    EXPECT_EQ(textAt(dataOf(told), "battleId"), "battle-of-a-dead-node");
    EXPECT_EQ(dataOf(told)->byteAt("status"), std::uint8_t{1});
    dot.message("match_status");
    EXPECT_EQ(b->web->profile(dot.token).coin, 250);
    EXPECT_EQ(redis.command({"GET", "quorvi:home:" + std::to_string(id)}).text, "node-b");
}

TEST_F(TwoGameNodes, ASearchWhileRedisIsAwayIsRefusedAndTheNextOneAfterItPairs) {
    Roamer eve = player("eve"), fay = player("fay");
    auto& redis = fixtures::LocalRedis::shared();
    redis.kill();
    // Joins are served where they land.
    eve.join(a->port);
    eve.search();
    ValueMap refused = eve.searchAnswer();
    EXPECT_EQ(refused.byteAt("founded"), std::uint8_t{5});
    EXPECT_EQ(textAt(&refused, "message"), kAway);
    EXPECT_GT(a->game().stats().clusterFailures, 0u);
    redis.start();
    // Until each node beats again its key is missing, and its tickets are passed over.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    RedisClient probe(redis.address(), redis.password());
    while (std::chrono::steady_clock::now() < deadline &&
           (probe.command({"EXISTS", "quorvi:node:node-a"}).integer == 0 ||
            probe.command({"EXISTS", "quorvi:node:node-b"}).integer == 0))
        std::this_thread::sleep_for(50ms);
    fay.join(b->port);
    eve.search();
    eve.message("match_making");
    fay.search();
    bothFound(eve, fay);
    EXPECT_EQ(eve.battleId, fay.battleId);
}

TEST_F(TwoGameNodes, ASearchWaitingWhenRedisRestartsEmptyIsPutBackAndPaired) {
    Roamer gus = player("gus"), hal = player("hal");
    gus.join(a->port);
    hal.join(b->port);
    gus.search();
    gus.message("match_making");
    auto& redis = fixtures::LocalRedis::shared();
    redis.kill();
    redis.start();
    hal.search();
    bothFound(gus, hal);
    EXPECT_EQ(gus.battleId, hal.battleId);
    // One of them was sent to the other's node.
    EXPECT_NE(gus.port == a->port, hal.port == b->port);
}

}  // namespace
}  // namespace server::online
