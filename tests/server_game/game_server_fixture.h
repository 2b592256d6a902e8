/*
 * Lets a test act as players who speak the real protocol to a GameServer. start() must come first,
 * since join() connects to the port it stores; join() puts a profile into the shared memory store
 * and logs a client in with its token. A Player remembers what the server told it: found() fills
 * in the battle id, player id and team that its later messages send. startBattle() runs the whole
 * path from search to start for two players.
 */
#pragma once
// Players and a game server for the game server's protocol tests: scripted protocol clients over
// real WebSockets on 127.0.0.1 against a GameServer on a memory store.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "memory_store.h"
#include "protocol_client.h"
#include "server/game/game_server.h"

namespace server::online::testing {

using namespace std::chrono_literals;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;

inline FighterProfile profile(std::int64_t id, std::string name, int coin, double step = 0.04) {
    FighterProfile p;
    p.accountId = id;
    p.username = std::move(name);
    p.heroName = "boy";
    p.level = 1;
    p.xp = 20;
    p.coin = coin;
    p.pullStep = step;
    return p;
}

// A hero far stronger than any of the game's: nine taps pass an end line.
inline FighterProfile strong(std::int64_t id, std::string name, int coin = 250) {
    // Nine taps of 0.26 make 2.34, past the end line at 2.2, while eight make only 2.08.
    return profile(id, std::move(name), coin, 0.26);
}

inline ValueList ints(std::initializer_list<int> ids) {
    ValueList list;
    for (int id : ids)
        list.emplace_back(static_cast<std::int32_t>(id));
    return list;
}

// Owns its connection, so it can be moved but not copied. The battle fields stay empty until
// found() has run, and a later found() overwrites them for the next battle.
struct Player {
    std::unique_ptr<ProtocolClient> client;
    std::string token;
    std::string session;
    std::string battleId;
    std::string playerId;
    int team = 0;

    ProtocolClient& c() { return *client; }

    void search(std::initializer_list<int> bought = {}, std::initializer_list<int> free = {},
                bool hard = false) {
        // Only sends the request; the answer is picked up separately, so a test can let several
        // players search before it waits.
        c().message("match_making", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                             {"boosters", ints(bought)},
                                             {"freeBoosters", ints(free)},
                                             {"hardMode", hard}});
    }
    // Waits for the found reply and keeps what the battle needs.
    ValueMap found() {
        // The same message type also answers a search that has no rival yet, so only a frame whose
        // "founded" is 1 counts.
        ValueMap frame = c().waitFor([](const ValueMap& f) {
            const ValueMap* d = dataOf(f);
            return d && *messageOf(f)->stringAt("type") == "match_making" && d->byteAt("founded") &&
                   *d->byteAt("founded") == 1;
        });
        const ValueMap* d = dataOf(frame);
        // Without data the ids keep their old values, and the caller gets an empty map.
        if (!d) return {};
        battleId = *d->stringAt("battleId");
        const ValueMap* me = d->mapAt("player");
        playerId = *me->stringAt("id");
        team = *me->byteAt("myTeam");
        return *d;
    }
    void ready() { c().message("game_ready", ValueMap{{"battleId", battleId}}); }
    void tap() {
        c().message("in_match", ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    void booster(int id) {
        c().message("active_booster",
                    ValueMap{{"battleId", battleId}, {"boosterId", static_cast<std::int32_t>(id)}});
    }
    void status() { c().message(ValueMap{{"type", "get_match_status"}}); }
    // Gives -99, a position no rope reaches in play, when the frame carries none, so a comparison
    // in the test fails visibly.
    double nextRope() {
        ValueMap f = c().waitForMessage("in_match");
        const ValueMap* d = dataOf(f);
        return d && d->doubleAt("ropePosition") ? *d->doubleAt("ropePosition") : -99;
    }
    // Waits for the rope to reach exactly this position; a position that never comes fails.
    void ropeReaches(double x) {
        // Doubles are compared exactly, so x must be the very value that the server's sums
        // produce. Frames with another position do not match.
        c().waitFor([x](const ValueMap& f) {
            const ValueMap* m = messageOf(f);
            const ValueMap* d = dataOf(f);
            return m && *m->stringAt("type") == "in_match" && d->doubleAt("ropePosition") == x;
        });
    }
    ValueMap nextBooster() {
        ValueMap f = c().waitForMessage("in_match_booster");
        const ValueMap* d = dataOf(f);
        return d ? *d : ValueMap{};
    }
    // The timeout can be set because a battle left to its clock takes 30 seconds, far longer than
    // one decided by taps.
    ValueMap finished(std::chrono::milliseconds timeout = ProtocolClient::patience) {
        ValueMap f = c().waitForMessage("match_finished", timeout);
        const ValueMap* d = dataOf(f);
        return d ? *d : ValueMap{};
    }
};

class GameServerTest : public ::testing::Test {
protected:
    static GameServer::Settings quick() {
        GameServer::Settings s;
        s.seed = 7;
        return s;
    }

    // Port 0 asks the system for a free port, and listen() returns the one it got. A second call
    // replaces the server but keeps the store, so accounts added earlier are still there.
    void start(GameServer::Settings settings = quick()) {
        server = std::make_unique<GameServer>(store, settings);
        port = server->listen("127.0.0.1", 0);
    }

    // The profile must be in the store before the client joins with its token. The token comes
    // from the username, so players in one test need different names. Waiting for the state frame
    // means that the player is fully joined on return.
    Player join(const FighterProfile& p) {
        Player player;
        player.token = "token-" + p.username;
        store.add(player.token, p);
        player.client = std::make_unique<ProtocolClient>(port);
        player.session = player.client->joinAndWait(player.token);
        player.c().waitForOp("state");
        return player;
    }

    // Two players paired and their battle started.
    void startBattle(Player& a, Player& b, std::initializer_list<int> boostersA = {},
                     std::initializer_list<int> freeA = {},
                     std::initializer_list<int> boostersB = {},
                     std::initializer_list<int> freeB = {}) {
        // Waiting for an answer to a's search before b sends its own fixes the order in which the
        // server sees them.
        a.search(boostersA, freeA);
        a.c().waitForMessage("match_making");
        b.search(boostersB, freeB);
        a.found();
        b.found();
        // Both sides declare ready before either is waited for; waiting for the first one's start
        // earlier would hold back the second's message.
        for (Player* p : {&a, &b})
            p->ready();
        for (Player* p : {&a, &b})
            p->c().waitForMessage("game_ready");
    }

    // Waits until the tick-late stats show `connections` connections: a closed one counts no
    // more once the server has handled its close.
    bool statsShow(std::size_t connections) {
        // Looks every 10 ms for up to five seconds. Running out of time only returns false, so the
        // test has to check the result.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until) {
            if (server->stats().connections == connections) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Declared before the server, which is built on it: members are destroyed in reverse order, so
    // the store outlives the server.
    MemoryStore store;
    std::unique_ptr<GameServer> server;
    unsigned short port = 0;
};

// Asks for the status and waits for the answer; -1 means that the answer carried no player status.
inline int statusOf(Player& p) {
    p.status();
    ValueMap f = p.c().waitForMessage("match_status");
    const ValueMap* d = dataOf(f);
    return d && d->byteAt("playerStatus") ? *d->byteAt("playerStatus") : -1;
}

}  // namespace server::online::testing
