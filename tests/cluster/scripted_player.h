// A player of the cluster tests without a game: an account over the web API and a room
// client (tests/server_game's ProtocolClient) that joins, searches, plays and is told, as
// the game would, through whatever address it is given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/state/records/records_json.h"
#include "tests/server/test_server.h"
#include "tests/server_game/protocol_client.h"

namespace server::online::testing {

inline const std::string* typeOf(const platform::ValueMap& frame) {
    const platform::ValueMap* m = messageOf(frame);
    return m ? m->stringAt("type") : nullptr;
}

// A frame's "op", or "" for none (an empty map: nothing came).
inline std::string opOf(const platform::ValueMap& frame) {
    const std::string* op = frame.stringAt("op");
    return op ? *op : std::string();
}

struct ScriptedPlayer {
    std::string name, token;
    std::unique_ptr<ProtocolClient> room;
    std::string battleId, playerId;
    int redirectsFollowed = 0;

    ScriptedPlayer(const server::testing::HttpClient& web, std::string n) : name(std::move(n)) {
        const auto reply =
            web.post("/api/auth/register",
                     nlohmann::json(game::registeredUser{"dev-" + name, name, "secret1", "", ""}));
        token = reply.json().value("token", "");
    }
    int gold(const server::testing::HttpClient& web) const {
        return web.get("/api/player/profile", token).json()["player"].value("coin", -1);
    }

    // The answer to a join on a fresh connection: "joined", or what came instead ("error");
    // an empty map when the connection was refused or nothing came. A "redirect" to another
    // port of this host is followed with the same join, at most three in a row, as the game
    // follows it; one it cannot follow here (a path meant for the proxy in front) is
    // answered as it came.
    platform::ValueMap joinAt(int port) {
        for (int redirects = 0;; ++redirects) {
            room.reset();
            try {
                room = std::make_unique<ProtocolClient>(static_cast<unsigned short>(port));
            } catch (const std::exception&) {
                return {};
            }
            room->join(token);
            std::optional<platform::ValueMap> answer;
            while (auto f = room->next(std::chrono::seconds(5))) {
                const std::string* op = f->stringAt("op");
                if (op && *op != "state" && *op != "msg") {
                    answer = *f;
                    break;
                }
            }
            if (!answer) return {};
            const int next = redirectPort(*answer);
            if (next == 0 || redirects == 3) return *answer;
            ++redirectsFollowed;
            port = next;
        }
    }
    // The port of a "redirect" to ws://127.0.0.1:PORT/..., or 0.
    static int redirectPort(const platform::ValueMap& frame) {
        const std::string* op = frame.stringAt("op");
        const std::string* url = frame.stringAt("url");
        constexpr std::string_view local = "ws://127.0.0.1:";
        if (!op || *op != "redirect" || !url || !url->starts_with(local)) return 0;
        return std::atoi(url->c_str() + local.size());
    }
    // Joins as the game does after a drop: a refused connection, or a join not taken where
    // it landed, is tried again a little later. False when none was taken in time.
    bool join(int port, std::chrono::seconds patience = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (opOf(joinAt(port)) == "joined") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        room.reset();
        return false;
    }
    void search(std::initializer_list<int> bought = {}) {
        platform::ValueList ids;
        for (int id : bought)
            ids.emplace_back(static_cast<std::int32_t>(id));
        room->message("match_making", platform::ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                                         {"boosters", ids},
                                                         {"freeBoosters", platform::ValueList{}},
                                                         {"hardMode", false}});
    }
    // The search's first answer with a "founded" code other than 0 (waiting).
    platform::ValueMap searchAnswer(bool waitingCounts = false) {
        return room->waitFor([waitingCounts](const platform::ValueMap& f) {
            const platform::ValueMap* d = dataOf(f);
            return typeOf(f) && *typeOf(f) == "match_making" && d && d->byteAt("founded") &&
                   (waitingCounts || *d->byteAt("founded") != 0);
        });
    }
    // Waits for the rival found. A search paired with a player waiting on another node is
    // sent there ("redirect"): the player joins there as the game does, and is found there.
    void found() {
        platform::ValueMap f;
        for (int redirects = 0; redirects <= 3; ++redirects) {
            f = room->waitFor([](const platform::ValueMap& frame) {
                const platform::ValueMap* d = dataOf(frame);
                return redirectPort(frame) != 0 || (d && d->byteAt("founded") == std::uint8_t{1});
            });
            const int next = redirectPort(f);
            if (next == 0) break;
            ++redirectsFollowed;
            ASSERT_EQ(opOf(joinAt(next)), "joined") << name << " was sent on and not taken";
        }
        ASSERT_TRUE(dataOf(f)) << name << " found no rival";
        battleId = *dataOf(f)->stringAt("battleId");
        playerId = *dataOf(f)->mapAt("player")->stringAt("id");
    }
    void ready() { room->message("game_ready", platform::ValueMap{{"battleId", battleId}}); }
    void tap() {
        room->message("in_match",
                      platform::ValueMap{{"battleId", battleId}, {"playerId", playerId}});
    }
    // Asks for the match status on the joined room: the battles told cancelled before it.
    std::vector<std::string> cancelledBeforeStatus() {
        room->message(platform::ValueMap{{"type", "get_match_status"}});
        std::vector<std::string> told;
        while (auto f = room->next(std::chrono::seconds(10))) {
            const std::string* type = typeOf(*f);
            if (!type) continue;
            if (*type == "match_status") return told;
            const platform::ValueMap* d = dataOf(*f);
            if (*type == "match_finished" && d && d->byteAt("status") == std::uint8_t{1}) {
                told.push_back(*d->stringAt("battleId"));
                EXPECT_EQ(*d->stringAt("message"), "Match cancelled, your gold was returned");
            }
        }
        ADD_FAILURE() << name << ": no match status";
        return told;
    }
};

}  // namespace server::online::testing
