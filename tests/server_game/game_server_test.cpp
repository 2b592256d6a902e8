// Whole battles through the game server, played by scripted protocol clients over real
// WebSockets on 127.0.0.1.
#include "server/game/game_server.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <functional>
#include <thread>

#include "game_server_fixture.h"
#include "server/game/online_rules.h"

namespace server::online {
namespace {

using namespace testing;

// The same battles on one game thread and on three: with three, players who connect one after
// the other start on different threads, and a pairing, a rejoin or a new join moves them to
// the thread of their battle or session.
class GameServerThreadsTest : public GameServerTest, public ::testing::WithParamInterface<int> {
protected:
    // In the TEST_P bodies start() means this one: it takes its own copy of the settings and puts
    // the test parameter into threads, so a count set by the test itself would be overwritten. The
    // call below must name GameServerTest, or this method would call itself without end.
    void start(GameServer::Settings settings = quick()) {
        settings.threads = GetParam();
        GameServerTest::start(settings);
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, GameServerThreadsTest, ::testing::Values(1, 3),
                         [](const auto& info) {
                             // GoogleTest wants unique suffixes without spaces or punctuation, so
                             // 1 becomes "1Thread" and 3 becomes "3Threads".
                             return std::to_string(info.param) +
                                    (info.param == 1 ? "Thread" : "Threads");
                         });

TEST_P(GameServerThreadsTest, AWholeBattleToTheEndLineWithExactWireTypes) {
    start();
    Player a = join(strong(1, "alice"));
    Player b = join(profile(2, "bob", 250));
    EXPECT_EQ(statusOf(a), 0);

    a.search();
    // The first searcher gets a reply at once, with founded 0 and the id of a battle that has no
    // rival yet. That same id comes back in both found replies, so it is kept here for comparison.
    // A status of 0 means idle, 1 searching and 2 in a battle.
    ValueMap waiting = a.c().waitForMessage("match_making");
    EXPECT_EQ(messageOf(waiting)->boolAt("status"), true);
    EXPECT_EQ(dataOf(waiting)->byteAt("founded"), std::uint8_t{0});
    const std::string battleId = *dataOf(waiting)->stringAt("battleId");
    EXPECT_EQ(statusOf(a), 1);

    b.search();
    ValueMap foundA = a.found();
    ValueMap foundB = b.found();
    EXPECT_EQ(a.battleId, battleId);
    EXPECT_EQ(b.battleId, battleId);
    EXPECT_EQ(foundA.byteAt("battleType"), std::uint8_t{0});
    // "player" is always the receiver.
    EXPECT_EQ(*foundA.mapAt("player")->stringAt("username"), "alice");
    EXPECT_EQ(*foundB.mapAt("player")->stringAt("username"), "bob");
    EXPECT_EQ(*foundA.mapAt("rival")->stringAt("id"), b.playerId);
    // Teams follow the order of the searches: Alice searched first and is team 1, Bob completed
    // the pair and is team 2. The checks of winnerTeam and the arguments of rewardFor further down
    // depend on this order.
    EXPECT_EQ(a.team, 1);
    EXPECT_EQ(b.team, 2);
    EXPECT_EQ(foundA.mapAt("player")->listAt("boosters")->size(), 0u);

    a.ready();
    EXPECT_EQ(a.nextRope(), 0.0);  // attaches the match screen before the start
    b.ready();
    a.c().waitForMessage("game_ready");
    b.c().waitForMessage("game_ready");

    b.tap();
    // Each side reads the rope from its own end, so one tap by Bob is 0.04 for him and -0.04 for
    // Alice. A result frame names the winner by team instead and is the same for both.
    EXPECT_DOUBLE_EQ(b.nextRope(), 0.04);
    EXPECT_DOUBLE_EQ(a.nextRope(), -0.04);
    // A tap of the strong profile moves the rope by 0.26, as the rejoin test below shows. Nine of
    // them take Alice from -0.04 to 2.30, which is past the end line, so the battle ends long
    // before its clock does.
    for (int i = 0; i < 9; ++i)
        a.tap();

    ValueMap result = a.finished();
    ValueMap rivalResult = b.finished();
    EXPECT_EQ(result.byteAt("winnerTeam"), std::uint8_t{1});
    EXPECT_EQ(rivalResult.byteAt("winnerTeam"), std::uint8_t{1});
    // earnedCoin is the net change: the reward for the winning team (first argument) and the
    // receiver's team (second argument), less the entry fee. The loser's figure is worked out in
    // the same way. The balance in "player" is the whole sum, 250 - fee + reward.
    const int fee = static_cast<int>(game::rules::kOnlineEntryFee);
    EXPECT_EQ(result.numberStringAt("earnedCoin"), rules::rewardFor(1, 1, false).coin - fee);
    EXPECT_EQ(result.numberStringAt("earnedXp"), rules::rewardFor(1, 1, false).xp);
    EXPECT_EQ(rivalResult.numberStringAt("earnedCoin"), rules::rewardFor(1, 2, false).coin - fee);
    // mapAt gives a pointer that is null when the key is missing, so the test has to stop here
    // before the lines below read through it.
    const ValueMap* me = result.mapAt("player");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->numberStringAt("coin"), 250 - fee + rules::rewardFor(1, 1, false).coin);
    EXPECT_TRUE(me->numberStringAt("gem"));
    EXPECT_TRUE(me->numberStringAt("xp"));
    EXPECT_TRUE(me->numberStringAt("level"));
    EXPECT_EQ(*result.mapAt("rival")->stringAt("username"), "bob");
    EXPECT_TRUE(result.mapAt("rival")->numberStringAt("level"));
    EXPECT_TRUE(result.stringAt("newLevel"));
    EXPECT_TRUE(result.listAt("newHeros"));

    // The store is read without any wait after the two result frames, so this holds only if both
    // accounts and both records are written by the time the players have their results. The
    // winner's record comes first, with outcome 1, then the loser's, with -1.
    EXPECT_EQ(store.profile(1).coin, 250 - fee + rules::rewardFor(1, 1, false).coin);
    EXPECT_EQ(store.profile(2).coin, 250 - fee + rules::rewardFor(1, 2, false).coin);
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records()[0].outcome, 1);
    EXPECT_EQ(store.records()[1].outcome, -1);
    EXPECT_EQ(statusOf(a), 0);
}

// Neither side gets the rope near the end line here, so the clock decides, and the player who is
// ahead at nought wins. Both players have ordinary profiles, whose tap is worth 0.04 without a
// booster.
TEST_F(GameServerTest, EveryBoosterThenTheTimeOut) {
    GameServer::Settings settings = quick();
    settings.battleSeconds = 10;  // what the boosters do to the clock shows in a short battle
    start(settings);
    Player a = join(profile(1, "alice", 250));
    Player b = join(profile(2, "bob", 250));
    // The four lists are Alice's paid boosters, her free ones, Bob's paid and Bob's free. The
    // prices at the end rest on this: Alice pays for two, Bob for one.
    startBattle(a, b, {rules::extraPower, rules::freezePulling}, {}, {rules::reverseTime},
                {rules::freezeTime});

    a.booster(rules::extraPower);
    for (Player* p : {&a, &b}) {
        ValueMap used = p->nextBooster();
        EXPECT_EQ(used.byteAt("booster"), std::uint8_t{rules::extraPower});
        EXPECT_EQ(*used.stringAt("playerId"), a.playerId);
    }
    // With extra power a tap counts double, 0.08 instead of 0.04. If the second use below counted
    // as well, her next tap would be worth more than 0.08 and the rope would pass 0.16.
    a.tap();
    a.ropeReaches(0.08);

    a.booster(rules::extraPower);  // a second use is ignored
    a.booster(rules::freezePulling);
    EXPECT_EQ(b.nextBooster().byteAt("booster"), std::uint8_t{rules::freezePulling});
    for (int i = 0; i < 3; ++i)
        b.tap();  // frozen: none of these counts
    a.tap();
    // Alice's two taps make 0.16, seen by Bob as -0.16. Had his three frozen taps counted, they
    // would have given him back 0.12 and the rope would stand at -0.04.
    b.ropeReaches(-0.16);

    b.booster(rules::extraPower);  // not brought
    b.booster(rules::freezeTime);  // earned by video
    b.booster(rules::reverseTime);
    // Bob's attempt with extra power must leave no trace: if it had been announced, it would
    // arrive ahead of freeze time and break the order expected here.
    for (int expected : {rules::freezeTime, rules::reverseTime}) {
        // Alice never hears of the freeze of Bob's pulling; her next booster is Bob's.
        EXPECT_EQ(a.nextBooster().byteAt("booster"), std::uint8_t(expected));
        EXPECT_EQ(b.nextBooster().byteAt("booster"), std::uint8_t(expected));
    }

    b.status();
    ValueMap status = b.c().waitForMessage("match_status");
    const ValueMap* battle = dataOf(status)->mapAt("battleData");
    ASSERT_TRUE(battle);
    // Reverse time takes seconds off the clock, so what is left can be at most the full length
    // less reverseTimeSeconds. It is an upper bound and not an exact value, because the clock may
    // also have run a little before the boosters were used.
    EXPECT_LE(*battle->numberStringAt("time"), settings.battleSeconds - rules::reverseTimeSeconds);
    EXPECT_EQ(*battle->mapAt("player")->stringAt("id"), b.playerId);
    EXPECT_EQ(*battle->mapAt("rival")->stringAt("id"), a.playerId);

    ValueMap result = a.finished(25s);
    EXPECT_EQ(result.byteAt("winnerTeam"), std::uint8_t{1});
    // The price depends on the number of paid boosters and already contains the entry fee, so it
    // takes the place of the fee in the sums: earnedCoin is the reward less the whole price.
    const int paidA = static_cast<int>(game::rules::onlineMatchPrice(2));
    const int paidB =
        static_cast<int>(game::rules::onlineMatchPrice(1));  // the video booster is free
    EXPECT_EQ(result.numberStringAt("earnedCoin"), rules::rewardFor(1, 1, false).coin - paidA);
    EXPECT_EQ(b.finished().numberStringAt("earnedCoin"),
              rules::rewardFor(1, 2, false).coin - paidB);
    EXPECT_EQ(store.profile(2).coin, 250 - paidB + rules::rewardFor(1, 2, false).coin);
}

TEST_F(GameServerTest, EveryRopeCarriesTheSecondsLeftDownToNoughtRightBeforeTheResult) {
    GameServer::Settings settings = quick();
    settings.battleSeconds = 3;
    start(settings);
    Player a = join(profile(1, "alice", 250));
    Player b = join(profile(2, "bob", 250));
    startBattle(a, b);
    // From the start on both clocks follow these: each whole second, the last one 0, then the
    // result.
    for (Player* p : {&a, &b}) {
        std::vector<std::int32_t> seconds;
        for (;;) {
            // The two clients are read one after the other, so Bob's frames have been waiting for
            // him since the start. A gap of more than five seconds fails the test instead of
            // hanging it.
            std::optional<ValueMap> frame = p->c().next(5s);
            ASSERT_TRUE(frame);
            const ValueMap* m = messageOf(*frame);
            if (!m || !m->stringAt("type")) continue;
            if (*m->stringAt("type") == "match_finished") break;
            if (*m->stringAt("type") != "in_match") continue;
            const auto time = dataOf(*frame)->intAt("time");
            ASSERT_TRUE(time);
            // Frames that repeat a second are folded into one entry, so 2, 2, 1, 0, 0 becomes 2,
            // 1, 0. A second that is skipped or a clock that goes back still shows up. As the loop
            // ends at match_finished, the 0 must have come before the result.
            if (seconds.empty() || seconds.back() != *time) seconds.push_back(*time);
        }
        EXPECT_EQ(seconds, (std::vector<std::int32_t>{2, 1, 0})) << p->team;
    }
}

TEST_P(GameServerThreadsTest, ADroppedPlayerComesBackToTheRunningBattle) {
    start();
    Player a = join(strong(1, "alice"));
    Player b = join(profile(2, "bob", 250));
    startBattle(a, b);

    b.c().drop();
    for (int i = 0; i < 3; ++i)
        a.tap();
    a.ropeReaches(0.26 * 3);

    // Another account's token cannot take the session, an unknown session is refused.
    store.add("token-eve", profile(3, "eve", 250));
    ProtocolClient eve(port);
    // Both refusals arrive on the same connection, so a failed rejoin leaves it open for another
    // try. 4005 is the answer when the token does not belong to the session's account, 4006 when
    // there is no such session.
    eve.rejoin(b.session, "token-eve");
    EXPECT_EQ(eve.waitForOp("error").intAt("code"), 4005);
    eve.rejoin("no-such-session", "token-eve");
    EXPECT_EQ(eve.waitForOp("error").intAt("code"), 4006);

    // Only the connection is new. The session id and token kept in the Player from the first join
    // are what lead back to the running battle.
    b.client = std::make_unique<ProtocolClient>(port);
    b.c().rejoin(b.session, b.token);
    ValueMap joined = b.c().waitForOp("joined");
    EXPECT_EQ(joined.boolAt("rejoined"), true);
    EXPECT_EQ(*joined.stringAt("sessionId"), b.session);

    b.status();
    ValueMap status = b.c().waitForMessage("match_status");
    EXPECT_EQ(dataOf(status)->byteAt("playerStatus"), std::uint8_t{2});
    const ValueMap* battle = dataOf(status)->mapAt("battleData");
    ASSERT_TRUE(battle);
    EXPECT_EQ(*battle->stringAt("battleId"), b.battleId);
    EXPECT_EQ(battle->mapAt("player")->byteAt("myTeam"), std::uint8_t{2});
    const auto left = battle->numberStringAt("time");
    ASSERT_TRUE(left);
    EXPECT_GT(*left, 0);
    EXPECT_LE(*left, 30);

    b.ready();
    // The three pulls made while Bob was away are kept: his first ropes show -0.78. Six more taps
    // bring Alice to the same nine that win the battle in the first test.
    b.ropeReaches(-0.26 * 3);
    b.c().waitForMessage("game_ready");
    for (int i = 0; i < 6; ++i)
        a.tap();
    EXPECT_EQ(b.finished().byteAt("winnerTeam"), std::uint8_t{1});

    // A fresh join of the same account replaces the session: the old connection is closed
    // with a code of its own, so that its client does not take the session back.
    Player again;
    again.client = std::make_unique<ProtocolClient>(port);
    again.c().joinAndWait(b.token);
    EXPECT_EQ(b.c().waitForClose(), 4010);
}

TEST_F(GameServerTest, CancelledSearchesAndTheCooldown) {
    start();
    Player a = join(profile(1, "alice", 250));
    // Every search in this loop is allowed and its cancel confirmed. If the limit were 3, the
    // fourth search would be the first one refused, with founded telling the reason. Cancelled
    // searches write no battle record.
    for (int i = 0; i < rules::cancelsPerMinute; ++i) {
        a.search();
        ValueMap waiting = a.c().waitForMessage("match_making");
        const std::string id = *dataOf(waiting)->stringAt("battleId");
        a.c().message("left_the_match", ValueMap{{"battleId", id}});
        a.c().waitForMessage("left_the_match");
        EXPECT_EQ(statusOf(a), 0);
    }
    a.search();
    ValueMap refused = a.c().waitForMessage("match_making");
    EXPECT_EQ(messageOf(refused)->boolAt("status"), false);
    EXPECT_EQ(dataOf(refused)->byteAt("founded"), std::uint8_t{rules::refusedCooldown});
    EXPECT_EQ(store.records().size(), 0u);
}

TEST_P(GameServerThreadsTest, ACancelAfterThePairingIsAnsweredWithTheBattle) {
    start();
    Player a = join(profile(1, "alice", 250));
    Player b = join(profile(2, "bob", 250));
    a.search();
    a.c().waitForMessage("match_making");
    b.search();
    a.found();
    // Alice's cancel crossed the found reply: she is sent into the battle she paid for.
    a.c().message("left_the_match", ValueMap{{"battleId", a.battleId}});
    // The cancel is answered with a match_making reply that has founded 1, in place of the
    // left_the_match that confirms a real cancel. The client can thus go on into the battle as if
    // it had never asked to leave.
    ValueMap again = a.c().waitForMessage("match_making");
    EXPECT_EQ(dataOf(again)->byteAt("founded"), std::uint8_t{1});
    EXPECT_EQ(*dataOf(again)->stringAt("battleId"), a.battleId);
    EXPECT_EQ(statusOf(a), 2);

    // A battle starts at the latest a second after its first side is ready.
    a.ready();
    // Bob never sends ready, so it is the one-second limit that starts this battle. The other half
    // second is slack for a slow machine.
    const auto readyAt = std::chrono::steady_clock::now();
    a.c().waitForMessage("game_ready");
    EXPECT_LT(std::chrono::steady_clock::now() - readyAt, 1500ms);

    // A cancel with nothing to cancel is still confirmed.
    Player c = join(profile(3, "carol", 250));
    c.c().message("left_the_match", ValueMap{{"battleId", "none"}});
    c.c().waitForMessage("left_the_match");
}

TEST_P(GameServerThreadsTest, AResultMissedWhileOfflineComesAfterTheNextJoin) {
    start();
    Player a = join(strong(1, "alice"));
    Player b = join(profile(2, "bob", 250));
    startBattle(a, b);
    b.c().drop();
    // Without this wait the nine taps could end the battle while the server still took Bob for
    // connected, and his result would go out on the dead connection instead of being kept for him.
    ASSERT_TRUE(statsShow(1));  // the server noticed the drop
    for (int i = 0; i < 9; ++i)
        a.tap();
    EXPECT_EQ(a.finished().byteAt("winnerTeam"), std::uint8_t{1});

    b.client = std::make_unique<ProtocolClient>(port);
    b.c().joinAndWait(b.token);
    b.status();
    // The missed result comes ahead of the status reply, and its coin balance must match the
    // store, so the reward was booked while Bob was offline.
    ValueMap missed = b.c().waitForMessage("match_finished");
    EXPECT_EQ(dataOf(missed)->byteAt("winnerTeam"), std::uint8_t{1});
    EXPECT_EQ(dataOf(missed)->mapAt("player")->numberStringAt("coin"), store.profile(2).coin);
    ValueMap status = b.c().waitForMessage("match_status");
    EXPECT_EQ(dataOf(status)->byteAt("playerStatus"), std::uint8_t{0});
    // Once only.
    b.status();
    bool again = false;
    // The predicate does two jobs: it notes any match_finished that goes by, and it ends the wait
    // at match_status. The result came before the status last time, so a repeat would be caught on
    // the way.
    b.c().waitFor([&](const ValueMap& f) {
        const ValueMap* m = messageOf(f);
        if (m && *m->stringAt("type") == "match_finished") again = true;
        return m && *m->stringAt("type") == "match_status";
    });
    EXPECT_FALSE(again);
}

TEST_P(GameServerThreadsTest, ALonelyPlayerMeetsTheServerBot) {
    GameServer::Settings s = quick();
    s.botRivalAfter = 300ms;
    start(s);
    Player a = join(profile(1, "alice", 250));
    a.search({rules::freezeTime});
    ValueMap found = a.found();
    const ValueMap* rival = found.mapAt("rival");
    ASSERT_TRUE(rival);
    EXPECT_NE(*rival->stringAt("heroName"), "rostam");
    EXPECT_FALSE(rival->stringAt("username")->empty());
    ASSERT_EQ(rival->listAt("boosters")->size(), 1u);
    EXPECT_EQ((*rival->listAt("boosters"))[0].asByte(), std::uint8_t{rules::reverseTime});

    a.ready();
    a.c().waitForMessage("game_ready");
    EXPECT_LT(a.nextRope(), 0.0);  // the bot pulls without being asked

    // Tap about twelve times a second until the battle ends; the bot answers the freeze time
    // brought with a reverse time of its own.
    ValueMap result;
    bool botBoosted = false;
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    while (result.empty() && std::chrono::steady_clock::now() < deadline) {
        a.tap();
        // One tap, then all frames until 80 ms pass in silence, which is where the twelve taps a
        // second come from (1000 / 80 = 12.5). The deadline keeps the loop from running forever if
        // no result arrives.
        while (auto f = a.c().next(80ms)) {
            const ValueMap* m = messageOf(*f);
            if (!m) continue;
            const std::string type = *m->stringAt("type");
            if (type == "in_match_booster") {
                botBoosted = *m->mapAt("data")->stringAt("playerId") == *rival->stringAt("id");
            }
            if (type == "match_finished") result = *m->mapAt("data");
        }
    }
    ASSERT_FALSE(result.empty());
    EXPECT_TRUE(botBoosted);
    EXPECT_TRUE(result.mapAt("rival")->numberStringAt("level"));
    ASSERT_EQ(store.records().size(), 1u);  // the bot has no account
    EXPECT_EQ(store.records()[0].accountId, 1);
}

TEST_F(GameServerTest, RefusedSearches) {
    start();
    // One coin less than a match with one booster costs, so the search that brings extra power is
    // refused for lack of gold.
    Player poor = join(profile(1, "poor", static_cast<int>(game::rules::onlineMatchPrice(1)) - 1));
    poor.search({rules::extraPower});
    ValueMap refused = poor.c().waitForMessage("match_making");
    EXPECT_EQ(messageOf(refused)->boolAt("status"), false);
    EXPECT_EQ(*dataOf(refused)->stringAt("message"), "Not enough gold");

    // In turn: a mode that is a string instead of a number, boosters that are not a list, and data
    // that is not a map. Each must get a proper refusal, so that a client is not left waiting for
    // an answer.
    for (Value bad : {Value(ValueMap{{"mode", "0"}}),
                      Value(ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                     {"boosters", "none"},
                                     {"freeBoosters", ValueList{}},
                                     {"hardMode", false}}),
                      Value("not a map")}) {
        poor.c().message(ValueMap{{"type", "match_making"}, {"data", bad}});
        ValueMap r = poor.c().waitForMessage("match_making");
        EXPECT_EQ(messageOf(r)->boolAt("status"), false);
    }

    server->setMaintenance(true);
    poor.search();
    EXPECT_EQ(dataOf(poor.c().waitForMessage("match_making"))->byteAt("founded"),
              std::uint8_t{rules::refusedMaintenance});
    server->setMaintenance(false);
    poor.search();  // exactly the entry fee is enough without boosters
    EXPECT_EQ(messageOf(poor.c().waitForMessage("match_making"))->boolAt("status"), true);
}

TEST_P(GameServerThreadsTest, WithoutBotsASearchExpires) {
    GameServer::Settings s = quick();
    s.botRivalAfter = 0s;
    s.searchExpiry = 300ms;
    start(s);
    Player a = join(profile(1, "alice", 250));
    a.search();
    // The first reply only says that the search is waiting and has to be read away. The second
    // comes unasked once the 300 ms are over, and the player is idle again.
    a.c().waitForMessage("match_making");
    ValueMap expired = a.c().waitForMessage("match_making");
    EXPECT_EQ(messageOf(expired)->boolAt("status"), false);
    EXPECT_EQ(dataOf(expired)->byteAt("founded"), std::uint8_t{rules::refusedExpired});
    EXPECT_EQ(statusOf(a), 0);
}

// A peer that never reads answers no ping: it is pinged, then dropped without a closing
// handshake, while one that answers pings stays in.
TEST_F(GameServerTest, KeepAliveDropsAPeerThatAnswersNoPing) {
    GameServer::Settings s = quick();
    // The ping has to come well before the drop, or there would be no ping to see. The mute peer
    // never joins either, so the join deadline must not run out first: that one ends in a close
    // frame.
    s.pingAfter = 500ms;
    s.deadAfter = 1500ms;
    start(s);
    Player a = join(profile(1, "alice", 250));

    namespace asio = boost::asio;
    asio::io_context ioc;
    boost::beast::websocket::stream<boost::beast::tcp_stream> mute(ioc);
    // The handshake goes through the WebSocket layer, but everything after it is read from the TCP
    // stream below. Beast therefore never sees the ping and sends no pong, while the test gets the
    // raw frame bytes.
    mute.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    mute.handshake("127.0.0.1", "/ws");
    std::array<char, 256> chunk{};
    std::string seen;
    boost::system::error_code ended;
    std::function<void()> readRaw = [&] {
        mute.next_layer().async_read_some(asio::buffer(chunk),
                                          [&](boost::system::error_code ec, std::size_t n) {
                                              // The bytes are stored before the error is looked
                                              // at, so data that arrives with the end is not lost.
                                              // On an error no new read is started, which leaves
                                              // ioc without work and lets run() return.
                                              seen.append(chunk.data(), n);
                                              if (ec) {
                                                  ended = ec;
                                                  return;
                                              }
                                              readRaw();
                                          });
    };
    // Should the server never drop the peer, the read ends with a timeout after ten seconds. That
    // is neither of the two errors accepted below, so the test fails and does not hang.
    mute.next_layer().expires_after(10s);
    readRaw();
    ioc.run();
    EXPECT_TRUE(ended == asio::error::eof || ended == asio::error::connection_reset)
        << ended.message();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(seen[0]), 0x89);  // a ping
    EXPECT_EQ(seen.find('\x88'), std::string::npos);       // and no close frame

    EXPECT_EQ(statusOf(a), 0);
}

TEST_F(GameServerTest, BadFramesAreRefusedAndTheServerStaysUp) {
    GameServer::Settings s = quick();
    s.joinDeadline = 300ms;
    start(s);

    ProtocolClient c(port);
    // All five refusals come over one connection: a frame that can be decoded but makes no sense
    // gets an error code and leaves the connection open. The codes tell a bad token, a message
    // before joining, an unknown op, a field of the wrong type and an unknown room apart.
    c.join("wrong token");
    EXPECT_EQ(c.waitForOp("error").intAt("code"), 4005);
    c.message(ValueMap{{"type", "get_match_status"}});
    EXPECT_EQ(c.waitForOp("error").intAt("code"), 4002);
    c.sendFrame(ValueMap{{"op", "dance"}});
    EXPECT_EQ(c.waitForOp("error").intAt("code"), 4001);
    c.sendFrame(ValueMap{{"op", "join"}, {"room", static_cast<std::int32_t>(5)}});
    EXPECT_EQ(c.waitForOp("error").intAt("code"), 4007);
    c.sendFrame(ValueMap{{"op", "join"}, {"room", "sideRoom"}});
    EXPECT_EQ(c.waitForOp("error").intAt("code"), 4004);

    struct Closing {
        std::string bytes;
        bool binary;
        int code;
    };
    // These frames end the connection, so each needs a client of its own. The third is refused for
    // being a text frame, whatever it says, and the last for its 70000 bytes.
    for (const Closing& k : {Closing{"\x81\xa2op", true, 1007},    // cut short
                             Closing{"\x92\x01\x02", true, 1007},  // not a map
                             Closing{"{\"op\":\"join\"}", false, 1003},
                             Closing{std::string(70000, 'x'), true, 1009}}) {
        ProtocolClient bad(port);
        bad.sendRaw(k.bytes, k.binary);
        EXPECT_EQ(bad.waitForClose(), k.code) << k.code;
    }
    ProtocolClient silent(port);
    EXPECT_EQ(silent.waitForClose(), 1008);

    Player a = join(profile(1, "alice", 250));
    // The outer frame is valid in each case and only the message inside is junk. No answer is
    // checked one by one; what counts is that the player is still joined and idle at the end.
    for (Value junk : {Value(ValueMap{{"type", static_cast<std::int32_t>(5)}}),
                       Value(ValueMap{{"data", ValueMap{}}}),
                       Value(ValueMap{{"type", "in_match"}, {"data", "x"}}),
                       Value(ValueMap{{"type", "active_booster"},
                                      {"data", ValueMap{{"battleId", 1.5}, {"boosterId", "0"}}}}),
                       Value(ValueMap{{"type", "no_such_type"}, {"data", ValueMap{}}})}) {
        a.c().sendFrame(ValueMap{{"op", "msg"}, {"message", junk}});
    }
    a.c().sendFrame(ValueMap{{"op", "msg"}, {"message", "not a map"}});
    EXPECT_EQ(a.c().waitForOp("error").intAt("code"), 4007);
    EXPECT_EQ(statusOf(a), 0);

    // A flood is cut down to a sane rate, and the connection still works afterwards.
    for (int i = 0; i < 2000; ++i)
        a.status();
    int answers = 0;
    // Error frames carry no message and add nothing to the count, so this is the number of
    // requests really answered. Fewer than half of the 2000 may get through.
    while (auto f = a.c().next(500ms))
        answers += messageOf(*f) ? 1 : 0;
    EXPECT_LT(answers, 1000);
    EXPECT_EQ(statusOf(a), 0);
}

// The count of 4008 error frames among what arrives until the line is quiet for half a second.
int overLimitErrors(ProtocolClient& c) {
    int errors = 0;
    while (auto f = c.next(500ms)) {
        const std::string* op = f->stringAt("op");
        if (op && *op == "error" && f->intAt("code") == 4008) ++errors;
    }
    return errors;
}

TEST_F(GameServerTest, DroppedFramesAreAnsweredAtMostOnceASecondAndDroppedTapsAreNot) {
    start();
    Player a = join(profile(1, "alice", 250));

    // Taps beyond the frame rate are dropped without a word.
    for (int i = 0; i < 600; ++i)
        a.c().message("in_match", ValueMap{{"battleId", "b"}, {"playerId", "p"}});
    EXPECT_EQ(overLimitErrors(a.c()), 0);

    // Any other frame dropped is answered, once per second of flood at most.
    const auto from = std::chrono::steady_clock::now();
    // Three bursts with pauses of 400 ms stretch the flood over more than a second, so a server
    // that sent one error per burst or per frame could be told from one that keeps to the limit.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i)
            a.c().message("active_booster",
                          ValueMap{{"battleId", "b"}, {"boosterId", static_cast<std::int32_t>(0)}});
        std::this_thread::sleep_for(400ms);
    }
    const int errors = overLimitErrors(a.c());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    EXPECT_GE(errors, 1);
    // One error may come at the start and one more for each full second since. If 1.8 seconds have
    // passed, 1 + 1 = 2 errors are allowed. The half second of quiet in overLimitErrors is part of
    // that time.
    EXPECT_LE(errors, 1 + static_cast<int>(seconds));
    EXPECT_EQ(statusOf(a), 0);
}

// A frame sent right behind "join" is answered after "joined", never with "not joined".
TEST_P(GameServerThreadsTest, FramesOfOneConnectionAreHandledInOrder) {
    start();
    store.add("token-alice", profile(1, "alice", 250));
    for (int attempt = 0; attempt < 20; ++attempt) {
        ProtocolClient c(port);
        // Three frames go out without waiting for any reply. The join has the token to check and
        // takes longest, so frames handled as they came free would overtake it. On a timeout the
        // loop stops, and the comparison shows what did arrive.
        c.join("token-alice");
        c.message(ValueMap{{"type", "get_match_status"}});
        c.sendFrame(ValueMap{{"op", "dance"}});
        std::vector<std::string> seen;
        while (seen.size() < 4) {
            auto f = c.next(5s);
            if (!f) break;
            const std::string* op = f->stringAt("op");
            if (*op == "msg") {
                seen.push_back(*messageOf(*f)->stringAt("type"));
            } else if (*op == "error") {
                seen.push_back("error " + std::to_string(*f->intAt("code")));
            } else {
                seen.push_back(*op);
            }
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"joined", "state", "match_status", "error 4001"}))
            << "attempt " << attempt;
    }

    // A status asked right behind a search sees the search, however long the store takes.
    for (int attempt = 0; attempt < 4; ++attempt) {
        store.readDelayMs = 0;
        Player a = join(profile(10 + attempt, "player" + std::to_string(attempt), 250));
        // Only the search meets the slow store, with 0, 20, 40 and 60 ms over the four attempts;
        // the delay is set back to 0 before the next player joins.
        store.readDelayMs = 20 * attempt;
        a.search();
        a.status();
        ValueMap waiting = a.c().waitForMessage("match_making");
        EXPECT_EQ(dataOf(waiting)->byteAt("founded"), std::uint8_t{0});
        ValueMap status = a.c().waitForMessage("match_status");
        EXPECT_EQ(dataOf(status)->byteAt("playerStatus"), std::uint8_t{1}) << "attempt " << attempt;
        // The search is withdrawn so that the next attempt's player finds nobody waiting.
        // Otherwise the two would be paired, and the reply would not have founded 0.
        a.c().message("left_the_match",
                      ValueMap{{"battleId", *dataOf(waiting)->stringAt("battleId")}});
        a.c().waitForMessage("left_the_match");
    }
}

}  // namespace
}  // namespace server::online
