// The game's own room client against the game server: two players join, are paired, start and
// see a tap move the rope, all through the client the game ships.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "memory_store.h"
#include "platform/room/client/room_client.h"
#include "server/game/game_server.h"

namespace server::online {
namespace {

using platform::RoomClient;
using platform::ValueList;
using platform::ValueMap;

// One player whose client is pumped by the waits below. The handlers capture this, so the object
// must stay where it was built.
struct GamePlayer {
    std::unique_ptr<RoomClient> client;
    std::shared_ptr<platform::Room> room;
    std::vector<ValueMap> inbox;

    GamePlayer(unsigned short port, const std::string& token) {
        client = std::make_unique<RoomClient>("ws://127.0.0.1:" + std::to_string(port) + "/ws");
        client->connect();
        room = client->join("mainRoom", ValueMap{{"token", token}});
        room->onReadyToConnect([this] { room->connect(); });
        room->addMessageHandler([this](const ValueMap& m) { inbox.push_back(m); });
    }

    // Pumps until a message of the type arrives (the rest is dropped).
    std::optional<ValueMap> await(const std::string& type,
                                  const std::function<bool(const ValueMap&)>& also = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            client->pump();
            // Messages are searched from the oldest. Until one matches they all stay in the inbox,
            // so a wait that runs out loses nothing.
            for (std::size_t i = 0; i < inbox.size(); ++i) {
                const std::string* t = inbox[i].stringAt("type");
                if (t && *t == type && (!also || also(inbox[i]))) {
                    // Copied first, since the erase removes the match along with everything before
                    // it: a match at index 2 of 5 leaves the last two.
                    ValueMap m = inbox[i];
                    inbox.erase(inbox.begin(), inbox.begin() + static_cast<long>(i) + 1);
                    return m;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // Pumps every 5 ms for up to 20 s; the state is read once more at the end, so a join made by
    // the last pump counts.
    bool awaitJoined() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!room->isJoined() && std::chrono::steady_clock::now() < deadline) {
            client->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return room->isJoined();
    }
};

// Checks that client and server agree on the message shapes of a whole start: join, status,
// search, ready and one pull.
TEST(RoomClientInterop, TheGamesClientPlaysAgainstTheServer) {
    testing::MemoryStore store;
    for (int id : {1, 2}) {
        FighterProfile p;
        p.accountId = id;
        p.username = "player" + std::to_string(id);
        p.heroName = "ninja";
        p.coin = 100;
        // The rope position expected at the end comes from this step.
        p.pullStep = 0.03;
        store.add("token" + std::to_string(id), p);
    }
    // Declared after the store and before the players, so the clients go first, then the server,
    // then the store it was given.
    GameServer server(store);
    // Port 0 lets the system choose a free port, which listen returns.
    const unsigned short port = server.listen("127.0.0.1", 0);

    GamePlayer a(port, "token1"), b(port, "token2");
    ASSERT_TRUE(a.awaitJoined());
    ASSERT_TRUE(b.awaitJoined());
    a.room->send(ValueMap{{"type", "get_match_status"}});
    auto status = a.await("match_status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->mapAt("data")->byteAt("playerStatus"), std::uint8_t{0});

    const ValueMap search{{"type", "match_making"},
                          {"data", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                            {"boosters", ValueList{}},
                                            {"freeBoosters", ValueList{}},
                                            {"hardMode", true}}}};
    a.room->send(search);
    b.room->send(search);
    // Replies without founded 1 are passed over while the pairing is pending.
    auto isFound = [](const ValueMap& m) {
        return m.mapAt("data") && m.mapAt("data")->byteAt("founded") == std::uint8_t{1};
    };
    auto foundA = a.await("match_making", isFound);
    auto foundB = b.await("match_making", isFound);
    ASSERT_TRUE(foundA && foundB);
    const std::string battleId = *foundA->mapAt("data")->stringAt("battleId");
    const std::string playerId = *foundA->mapAt("data")->mapAt("player")->stringAt("id");
    // Both players name the same battle, whose id is taken from the first player's message.
    for (GamePlayer* p : {&a, &b})
        p->room->send(ValueMap{{"type", "game_ready"}, {"data", ValueMap{{"battleId", battleId}}}});
    ASSERT_TRUE(a.await("game_ready"));
    ASSERT_TRUE(b.await("game_ready"));
    a.room->send(ValueMap{{"type", "in_match"},
                          {"data", ValueMap{{"battleId", battleId}, {"playerId", playerId}}}});
    // The second player sees the first one's pull; messages with the rope still at 0 are passed
    // over.
    auto moved = b.await("in_match", [](const ValueMap& m) {
        return m.mapAt("data")->doubleAt("ropePosition") != 0.0;
    });
    ASSERT_TRUE(moved);
    // One pull of 0.03 without boosters, counted as negative for the first player's side.
    EXPECT_DOUBLE_EQ(*moved->mapAt("data")->doubleAt("ropePosition"), -0.03);
}

}  // namespace
}  // namespace server::online
