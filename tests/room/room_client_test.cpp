/*
 * Plays RoomClient and its Room against scripted room servers and checks the events, frames and
 * close codes that result. Handlers run inside pump(), so a test sets up the client, asks for a
 * room, attaches a Recorder and then pumps until the event it waits for is noted. The server
 * queues the frames it received and nextFrame() takes them one at a time, so the join has to be
 * read before a later frame can be checked. The redirect tests use two servers, or two paths of
 * one, to follow a room as it moves. The RoomAddress tests check the address rules behind this
 * without a connection.
 */
#include "platform/room/client/room_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

#include "platform/room/client/room_address.h"
#include "platform/room/value/value_codec.h"
#include "tests/fixtures/room_server/scripted_room_server.h"

using fixtures::ScriptedRoomServer;
using platform::Room;
using platform::RoomClient;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;

namespace {

// Pumps as the main loop would until `done` holds; generous, because CI machines are loaded.
template <class F>
bool pumpUntil(RoomClient& client, F done, double seconds = 10) {
    // `done` is tested before the clock and before each pump, so a condition that already holds
    // returns at once. The client is touched on each pass, so a test whose handler destroys it
    // needs a loop of its own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What a client told its owner, in order, and on which thread.
struct Recorder {
    std::vector<std::string> events;
    std::vector<ValueMap> messages;
    // Taken when the Recorder is built, so it must be built on the thread that pumps.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
    // Stays 0 until the close event, so a code is worth reading only once closed() holds.
    int closeCode = 0;

    void note(std::string e) {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        events.push_back(std::move(e));
    }
    // Compares whole strings: "error" does not match a noted "room error 4005 bad token", which
    // keeps connection errors and room errors apart.
    bool has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    bool closed() const { return has("close"); }

    // The handlers keep this Recorder's address, so it must stay in place while the client can
    // still call them.
    void attach(RoomClient& client) {
        client.onOpen([this] { note("open"); });
        client.onError([this](const std::string&) { note("error"); });
        client.onClose([this](int code) {
            closeCode = code;
            note("close");
        });
    }
    void attach(Room& room) {
        // The ready event must be answered with connect(); "joined" and "state" follow from that.
        room.onReadyToConnect([this, &room] {
            note("ready");
            room.connect();
        });
        room.onJoined([this] { note("joined"); });
        room.onError([this](int code, const std::string& m) {
            note("room error " + std::to_string(code) + " " + m);
        });
        room.onStateChange([this](const ValueMap&) { note("state"); });
        room.onLeave([this] { note("left"); });
        room.addMessageHandler([this](const ValueMap& m) {
            note("message");
            // Copied, so that tests can look at the contents after pumping has ended.
            messages.push_back(m);
        });
    }
};

// Sent as the options of the joins here; several tests compare it whole with what the server
// received.
const ValueMap kToken{{"token", Value("secret-token")}};

// A client with its recorder and room in one place. The handlers attached by join() point at
// `rec`, so an object must not be copied or moved after that.
struct JoinedClient {
    RoomClient client;
    Recorder rec;
    std::shared_ptr<Room> room;

    explicit JoinedClient(const std::string& url, platform::RoomClientOptions options = {})
        : client(url, options) {}

    // Returns true once the room is joined and its first state was delivered; false on a close, a
    // timeout or a missing join frame.
    bool join(ScriptedRoomServer& server) {
        rec.attach(client);
        client.connect();
        room = client.join("mainRoom", kToken);
        rec.attach(*room);
        // Waits for "state", which comes after "joined", so the opening events are all noted
        // before a test starts counting. A close ends the wait early instead of using up the 10
        // seconds.
        if (!pumpUntil(client, [&] { return rec.has("state") || rec.closed(); })) return false;
        // Takes the join off the server's queue, so the test's next nextFrame() shows what was
        // sent after it.
        auto joinFrame = server.nextFrame();
        return joinFrame && room->isJoined();
    }
};

}  // namespace

TEST(RoomClient, JoinsSendsAndReceivesInOrder) {
    ScriptedRoomServer server;
    JoinedClient c(server.url());
    // Done by hand, because JoinedClient::join() would consume the join frame that is compared
    // below.
    c.rec.attach(c.client);
    c.client.connect();
    c.room = c.client.join("mainRoom", kToken);
    c.rec.attach(*c.room);
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.has("state"); }));
    EXPECT_EQ(c.rec.events, (std::vector<std::string>{"open", "ready", "joined", "state"}));
    EXPECT_EQ(c.room->sessionId(), "session-1");
    EXPECT_TRUE(c.room->state().mapAt("battles"));

    auto join = server.nextFrame();
    ASSERT_TRUE(join);
    EXPECT_EQ(
        *join,
        (ValueMap{{"op", Value("join")}, {"room", Value("mainRoom")}, {"options", Value(kToken)}}));

    const ValueMap message{{"type", Value("active_booster")},
                           {"data", Value(ValueMap{{"battleId", Value("b1")},
                                                   {"boosterId", Value(std::int32_t{2})}})}};
    ASSERT_TRUE(c.room->send(message));
    auto sent = server.nextFrame();
    ASSERT_TRUE(sent);
    // Checked by position, since a lookup by name would not show the order: "op" goes first, and
    // "type" stands before "data" within the message.
    EXPECT_EQ(sent->entries()[0].first, "op");
    ASSERT_TRUE(sent->mapAt("message"));
    EXPECT_EQ(sent->mapAt("message")->entries()[0].first, "type");
    EXPECT_EQ(sent->mapAt("message")->entries()[1].first, "data");
    EXPECT_EQ(*sent->mapAt("message")->mapAt("data")->intAt("boosterId"), 2);

    // The positions 0.0, 1.0 and 2.0 must arrive in the order sent. The factor 1.0 makes each one
    // a double, which doubleAt() then reads.
    for (int i = 0; i < 3; ++i) {
        server.send(Value(ValueMap{
            {"op", Value("msg")},
            {"message",
             Value(ValueMap{{"type", Value("in_match")},
                            {"data", Value(ValueMap{{"ropePosition", Value(i * 1.0)}})}})}}));
    }
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.messages.size() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.rec.messages[i].mapAt("data")->doubleAt("ropePosition"), i * 1.0);
    }
    EXPECT_FALSE(c.rec.offMainThread);
}

TEST(RoomClient, DeliversNothingUntilPumped) {
    ScriptedRoomServer server;
    JoinedClient c(server.url());
    ASSERT_TRUE(c.join(server));
    const std::size_t before = c.rec.events.size();
    server.send(
        Value(ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}}));
    ASSERT_TRUE(server.flush());
    // Gives the flushed frame time to reach the client, so that an unchanged count means it waits
    // for a pump and is not merely still on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(c.rec.events.size(), before);
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.messages.size() == 1; }));
}

TEST(RoomClient, HandlersChangedDuringDispatchTakeEffectAtOnce) {
    ScriptedRoomServer server;
    JoinedClient c(server.url());
    ASSERT_TRUE(c.join(server));
    std::vector<std::string> calls;
    Room& room = *c.room;
    // Drops the recorder's handler, leaving the ones this test adds.
    room.removeAllMessageHandlers();
    // Declared ahead of the handler that captures it by reference; its real value is set below,
    // before a message can arrive.
    Room::HandlerId b = 0;
    // The lambda captures `a` while `a` is still being initialised. That works because it is read
    // when a message is dispatched, by which time the id is stored.
    Room::HandlerId a = room.addMessageHandler([&](const ValueMap&) {
        calls.push_back("a");
        room.removeMessageHandler(a);
        room.removeMessageHandler(b);
        room.addMessageHandler([&](const ValueMap&) { calls.push_back("c"); });
    });
    b = room.addMessageHandler([&](const ValueMap&) { calls.push_back("b"); });

    const Value msg(
        ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}});
    server.send(msg);
    server.send(msg);
    ASSERT_TRUE(pumpUntil(c.client, [&] { return calls.size() >= 2; }));
    // The first message runs "a", which removes itself and b and adds c; the second runs "c". Had
    // b still been called for the first message, "b" would stand in the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST(RoomClient, RejoinLeaveAndRoomErrors) {
    ScriptedRoomServer server;
    RoomClient client(server.url());
    Recorder rec;
    rec.attach(client);
    client.connect();
    auto room = client.rejoin("mainRoom", "session-7", kToken);
    rec.attach(*room);
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("joined"); }));
    // A rejoin keeps the session asked for, where a plain join on this server gets "session-1".
    EXPECT_EQ(room->sessionId(), "session-7");
    auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (ValueMap{{"op", Value("rejoin")},
                                {"room", Value("mainRoom")},
                                {"sessionId", Value("session-7")},
                                {"options", Value(kToken)}}));

    // An error frame belongs to the room: it reaches the room's handler with its code and text,
    // and the connection stays up, so leave() below still works.
    server.send(Value(ValueMap{{"op", Value("error")},
                               {"code", Value(std::int32_t{4005})},
                               {"message", Value("bad token")}}));
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("room error 4005 bad token"); }));

    room->leave();
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.closed(); }));
    EXPECT_TRUE(rec.has("left"));
    // 1000 is WebSocket's normal closure: leaving is reported as a close without an error.
    EXPECT_EQ(rec.closeCode, 1000);
    EXPECT_FALSE(rec.has("error"));
    EXPECT_EQ(server.nextFrame()->stringAt("op")->c_str(), std::string("leave"));
    EXPECT_FALSE(room->isJoined());
    // The Room object outlives its membership; sending through it then returns false.
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("late")}}));
}

TEST(RoomClient, SendsNothingBeforeTheJoinIsConfirmed) {
    ScriptedRoomServer::Options quiet;
    // The server takes the join but never confirms it, which holds the room between "ready" and
    // "joined".
    quiet.answerJoins = false;
    ScriptedRoomServer server(quiet);
    RoomClient client(server.url());
    Recorder rec;
    rec.attach(client);
    client.connect();
    auto room = client.join("mainRoom", kToken);
    rec.attach(*room);
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("ready"); }));
    // Refused, not queued: the wait below finds no such frame. A room that was joined and is
    // moving to another server behaves differently and holds its frames.
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("get_match_status")}}));
    ASSERT_TRUE(server.nextFrame());      // the join
    EXPECT_FALSE(server.nextFrame(0.3));  // and nothing else
}

TEST(RoomClient, HostileOrBrokenServersEndInErrorAndClose) {
    struct Case {
        const char* what;
        std::function<void(ScriptedRoomServer&)> act;
        // What the owner's close handler must get. By the WebSocket standard 1003 is an
        // unsupported data type, 1007 an invalid payload, 1009 a message too big, and 1006 a
        // connection that ended without a close frame.
        int closeCode;
    };
    // The cases fail at successive stages: a text frame, a byte msgpack never uses, valid msgpack
    // that is a number, and a map without "op". The 70000 characters go over the client's size
    // limit, and the last case sends nothing at all.
    const Case cases[] = {
        {"text message", [](ScriptedRoomServer& s) { s.sendRaw(R"({"op":"msg"})", true); }, 1003},
        {"not msgpack", [](ScriptedRoomServer& s) { s.sendRaw("\xc1\xc1"); }, 1007},
        {"not a map", [](ScriptedRoomServer& s) { s.send(Value(std::int32_t{300})); }, 1007},
        {"no op",
         [](ScriptedRoomServer& s) {
             s.send(Value(ValueMap{{"type", Value("x")}}));
         },
         1007},
        {"oversized",
         [](ScriptedRoomServer& s) {
             s.send(Value(ValueMap{{"op", Value(std::string(70000, 'x'))}}));
         },
         1009},
        {"dropped", [](ScriptedRoomServer& s) { s.dropConnection(); }, 1006},
    };
    for (const auto& c : cases) {
        // Each case ends its connection, so each gets a new server and client.
        ScriptedRoomServer server;
        JoinedClient jc(server.url());
        ASSERT_TRUE(jc.join(server)) << c.what;
        c.act(server);
        ASSERT_TRUE(pumpUntil(jc.client, [&] { return jc.rec.closed(); })) << c.what;
        EXPECT_TRUE(jc.rec.has("error")) << c.what;
        EXPECT_EQ(jc.rec.closeCode, c.closeCode) << c.what;
        // The broken frame must not reach the message handlers before the close.
        EXPECT_TRUE(jc.rec.messages.empty()) << c.what;
        EXPECT_FALSE(jc.room->isJoined()) << c.what;
    }
    // A server's own close with a code is a close, not an error.
    ScriptedRoomServer server;
    JoinedClient jc(server.url());
    ASSERT_TRUE(jc.join(server));
    server.closeConnection(1001);
    ASSERT_TRUE(pumpUntil(jc.client, [&] { return jc.rec.closed(); }));
    EXPECT_EQ(jc.rec.closeCode, 1001);
    EXPECT_FALSE(jc.rec.has("error"));
}

TEST(RoomClient, UnreachableSilentOrBadAddressesFail) {
    // A port that was just free: nothing listens there.
    int freePort = 0;
    {
        // Port 0 lets the system choose a free port. The acceptor closes at the end of the block,
        // and connecting there is then refused.
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        freePort = a.local_endpoint().port();
    }
    ScriptedRoomServer::Options hung;
    hung.silent = true;
    ScriptedRoomServer silent(hung);
    platform::RoomClientOptions quick;
    // Bounds the wait on the silent server at half a second, well inside pumpUntil's 10 seconds.
    quick.handshakeTimeoutSeconds = 0.5;

    // The last two are not usable addresses. Constructor, connect() and join() accept them without
    // complaint, and the failure arrives through the handlers as it does for a dead port.
    const std::string urls[] = {"ws://127.0.0.1:" + std::to_string(freePort) + "/ws", silent.url(),
                                "http://127.0.0.1/ws", "ws://"};
    for (const auto& url : urls) {
        RoomClient client(url, quick);
        Recorder rec;
        rec.attach(client);
        client.connect();
        auto room = client.join("mainRoom", kToken);
        rec.attach(*room);
        ASSERT_TRUE(pumpUntil(client, [&] { return rec.closed(); })) << url;
        // The exact list also shows that neither "open" nor "ready" was reported first.
        EXPECT_EQ(rec.events, (std::vector<std::string>{"error", "close"})) << url;
        EXPECT_EQ(rec.closeCode, 1006) << url;
    }
}

TEST(RoomClient, CanBeClosedOrDestroyedFromItsOwnHandlers) {
    ScriptedRoomServer server;
    {
        JoinedClient c(server.url());
        ASSERT_TRUE(c.join(server));
        // close() does not end the story by itself: the close event still comes through a later
        // pump, with the normal code 1000.
        c.client.close();
        ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.closed(); }));
        EXPECT_EQ(c.rec.closeCode, 1000);
        EXPECT_FALSE(c.rec.has("error"));
    }
    // The owner replaces the client inside the client's own event: later events must not run.
    auto client = std::make_unique<RoomClient>(server.url());
    int messages = 0;
    client->connect();
    auto room = client->join("mainRoom", kToken);
    room->onReadyToConnect([&] { room->connect(); });
    // Two messages are sent so that a second one can be waiting when the first one's handler
    // destroys the client.
    room->onJoined([&] {
        server.send(Value(
            ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}}));
        server.send(Value(
            ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}}));
    });
    room->addMessageHandler([&](const ValueMap&) {
        ++messages;
        // Destroys the client while its own pump() is on the stack, so pump() must not touch the
        // object once the handler returns.
        client.reset();
    });
    // Written out in place of pumpUntil, which holds a reference to the client; here the pointer
    // is tested again before each pump.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client && std::chrono::steady_clock::now() < until) {
        client->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(client);
    EXPECT_EQ(messages, 1);
    // The test's own shared_ptr keeps the room alive after its client is gone, and sending on it
    // must simply return false.
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("late")}}));
}

TEST(RoomClient, TlsVerifiesTheCertificateAndItsHost) {
    ScriptedRoomServer::Options tls;
    tls.tls = true;
    ScriptedRoomServer server(tls);
    ScriptedRoomServer::Options otherHost = tls;
    // Puts a host in the certificate that is not the one in the server's address.
    otherHost.certificateHost = "game.example.invalid";
    ScriptedRoomServer wrongName(otherHost);

    struct Case {
        std::string url;
        // Certificate the client is told to trust; when empty, it is given none.
        std::string caFile;
        bool joins;
    };
    const Case cases[] = {
        {server.url(), server.certificateFile(), true},
        {server.url(), "", false},                              // self-signed and not trusted
        {wrongName.url(), wrongName.certificateFile(), false},  // trusted, but not for this host
    };
    for (const auto& c : cases) {
        platform::RoomClientOptions options;
        options.caFile = c.caFile;
        RoomClient client(c.url, options);
        Recorder rec;
        rec.attach(client);
        client.connect();
        auto room = client.join("mainRoom", kToken);
        rec.attach(*room);
        ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("joined") || rec.closed(); }));
        EXPECT_EQ(rec.has("joined"), c.joins) << c.url << " " << c.caFile;
        // The wait above ends on "joined" or on the close, and an error is noted before the close,
        // so exactly one of the two outcomes can be checked here.
        EXPECT_EQ(rec.has("error"), !c.joins) << c.url << " " << c.caFile;
    }
}

// A node that is not the account's home answers the join with a redirect: the client joins
// there instead, and its owner sees one join, as if there had been one server.
TEST(RoomClientRedirect, AJoinOrRejoinAnsweredWithARedirectJoinsThereOnce) {
    // Both kinds of join must end alike, since the redirect turns a rejoin into a plain join on
    // the new server.
    for (const bool rejoin : {false, true}) {
        ScriptedRoomServer home;
        ScriptedRoomServer other;
        other.redirectJoinsTo(home.url());
        RoomClient client(other.url());
        Recorder rec;
        rec.attach(client);
        client.connect();
        auto room = rejoin ? client.rejoin("mainRoom", "session-7", kToken)
                           : client.join("mainRoom", kToken);
        rec.attach(*room);
        ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("state"); })) << rejoin;
        // The same list as for a join without a redirect: the second connection adds no "open" or
        // "ready" of its own.
        EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "ready", "joined", "state"}));
        // Even after asking for "session-7" the room takes the id given by the server that finally
        // accepted it.
        EXPECT_EQ(room->sessionId(), "session-1");
        // url() keeps the address the client was built with, not the one it was sent to.
        EXPECT_EQ(client.url(), other.url());
        // The new server knows no session of ours: a fresh join with the same options.
        EXPECT_EQ(*home.nextFrame(), (ValueMap{{"op", Value("join")},
                                               {"room", Value("mainRoom")},
                                               {"options", Value(kToken)}}));
        ASSERT_TRUE(room->send(ValueMap{{"type", Value("get_match_status")}}));
        EXPECT_EQ(*home.nextFrame()->stringAt("op"), "msg");
        // The client must also let go of the old connection; waiting for that lets the checks
        // below see all that was sent there.
        ASSERT_TRUE(pumpUntil(client, [&] { return other.liveConnections() == 0; }));
        EXPECT_EQ(other.connections(), 1);
        // Takes the first join or rejoin off the queue, so that the next read would show a frame
        // sent later.
        ASSERT_TRUE(other.nextFrame());
        EXPECT_FALSE(other.nextFrame(0.2));  // nothing after the join went to the old server
        // One more pump, so that an event left over from the old connection's end would be noted
        // before the check.
        client.pump();
        EXPECT_FALSE(rec.closed());
    }
}

// Behind one address, a node is a path of its own: the same host and port, another path.
TEST(RoomClientRedirect, APathKeepsTheHostAndPort) {
    ScriptedRoomServer front;
    // The 1 limits the redirect to the first join, so the second join, on the new path of the same
    // server, is accepted.
    front.redirectJoinsTo("/ws/node-2?from=node-1", 1);
    JoinedClient c(front.url());
    ASSERT_TRUE(c.join(front));
    EXPECT_EQ(c.room->sessionId(), "session-1");
    EXPECT_EQ(front.paths(), (std::vector<std::string>{"/ws", "/ws/node-2?from=node-1"}));
    EXPECT_EQ(std::count(c.rec.events.begin(), c.rec.events.end(), "joined"), 1);
}

// A search paired with a player on another node: the joined room moves there. What the game
// sends meanwhile waits for the new join and then goes to the new server, in order.
TEST(RoomClientRedirect, AJoinedRoomMovesWithItsFramesHeldUntilJoinedThere) {
    ScriptedRoomServer first;
    ScriptedRoomServer::Options quiet;
    // The second server leaves the join unanswered, so the test decides when the move is complete.
    quiet.answerJoins = false;
    ScriptedRoomServer battleNode(quiet);
    JoinedClient c(first.url());
    ASSERT_TRUE(c.join(first));
    EXPECT_EQ(c.room->sessionId(), "session-1");

    first.send(Value(ValueMap{{"op", Value("redirect")}, {"url", Value(battleNode.url())}}));
    // The old server closes right after its redirect. That close is part of the move and must not
    // reach the owner.
    first.closeConnection(4011);
    // The condition itself takes the join frame off the new server's queue, with a wait of 1 ms
    // per pass so that pumping goes on.
    ASSERT_TRUE(pumpUntil(c.client, [&] { return battleNode.nextFrame(0.001).has_value(); }));
    // To the owner nothing has changed during the move: the room counts as joined, the client as
    // open, and send() accepts frames.
    EXPECT_TRUE(c.room->isJoined());
    EXPECT_TRUE(c.client.isOpen());
    ASSERT_TRUE(c.room->send(ValueMap{{"type", Value("game_ready")}}));
    ASSERT_TRUE(c.room->send(ValueMap{{"type", Value("in_match")}}));
    c.client.pump();
    EXPECT_FALSE(battleNode.nextFrame(0.3));  // held until the join is answered

    battleNode.send(Value(ValueMap{{"op", Value("joined")},
                                   {"room", Value("mainRoom")},
                                   {"sessionId", Value("session-b")},
                                   {"rejoined", Value(false)}}));
    battleNode.send(Value(ValueMap{{"op", Value("state")}, {"state", Value(ValueMap{})}}));
    // The first "state" came from the original join, so the second marks the end of the move.
    ASSERT_TRUE(pumpUntil(c.client, [&] {
        return std::count(c.rec.events.begin(), c.rec.events.end(), "state") == 2;
    }));
    EXPECT_EQ(std::count(c.rec.events.begin(), c.rec.events.end(), "joined"), 1);
    EXPECT_EQ(std::count(c.rec.events.begin(), c.rec.events.end(), "open"), 1);
    EXPECT_FALSE(c.rec.has("error"));
    EXPECT_FALSE(c.rec.closed());
    EXPECT_EQ(c.room->sessionId(), "session-b");
    for (const char* type : {"game_ready", "in_match"}) {
        auto frame = battleNode.nextFrame();
        ASSERT_TRUE(frame && frame->mapAt("message")) << type;
        EXPECT_EQ(*frame->mapAt("message")->stringAt("type"), type);
    }
    // The held frames must not have gone to the old server as well.
    EXPECT_FALSE(first.nextFrame(0.2));

    // The moved room behaves as any: a drop there is the owner's close to act on.
    battleNode.dropConnection();
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.closed(); }));
    EXPECT_EQ(c.rec.closeCode, 1006);
}

// Three redirects in a row are followed; a fourth before any "joined" is a loop.
TEST(RoomClientRedirect, ALoopBetweenServersIsCutAtTheFourth) {
    for (const bool endless : {false, true}) {
        ScriptedRoomServer a;
        ScriptedRoomServer b;
        a.redirectJoinsTo(b.url(), endless ? -1 : 2);
        b.redirectJoinsTo(a.url(), endless ? -1 : 1);
        RoomClient client(a.url());
        Recorder rec;
        rec.attach(client);
        client.connect();
        auto room = client.join("mainRoom", kToken);
        rec.attach(*room);
        ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("state") || rec.closed(); }));
        EXPECT_EQ(rec.has("joined"), !endless);
        EXPECT_EQ(rec.closed(), endless);
        EXPECT_EQ(rec.has("error"), endless);
        EXPECT_EQ(a.connections() + b.connections(), 4) << endless;
        if (endless) {
            EXPECT_EQ(rec.closeCode, 1006);
        }
    }
}

// A redirect the client must not follow ends the connection as a transport failure: the
// token never goes to another host or over an unencrypted link, and nothing is joined.
TEST(RoomClientRedirect, RedirectsElsewhereOrMalformedAreTransportFailures) {
    ScriptedRoomServer target;
    const std::string port = std::to_string(target.port());
    // The first entries carry the port of a server that is really listening, so following one
    // could succeed. The others are wrong in form: a line break, more than 3000 characters, a
    // number in place of a string, and an empty string.
    const Value cases[] = {
        Value("ws://localhost:" + port + "/ws"),  // another host name, same machine
        Value("http://127.0.0.1:" + port + "/ws"),
        Value("//127.0.0.1:" + port + "/ws"),
        Value("/ws\r\nX-Injected: 1"),
        Value("/" + std::string(3000, 'a')),
        Value(std::int32_t{8080}),
        Value(""),
    };
    for (const auto& url : cases) {
        ScriptedRoomServer first;
        JoinedClient c(first.url());
        // The redirect comes after a completed join here, so the failure must also take away the
        // joined state.
        ASSERT_TRUE(c.join(first));
        first.send(Value(ValueMap{{"op", Value("redirect")}, {"url", url}}));
        ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.closed(); }));
        EXPECT_TRUE(c.rec.has("error"));
        EXPECT_EQ(c.rec.closeCode, 1006);
        EXPECT_FALSE(c.room->isJoined());
    }
    {
        ScriptedRoomServer first;
        JoinedClient c(first.url());
        ASSERT_TRUE(c.join(first));
        // A redirect without a "url" is treated like one with a bad address.
        first.send(Value(ValueMap{{"op", Value("redirect")}}));
        ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.closed(); }));
        EXPECT_EQ(c.rec.closeCode, 1006);
    }
    // From wss: to ws: of the same host.
    ScriptedRoomServer::Options tls;
    tls.tls = true;
    ScriptedRoomServer secure(tls);
    secure.redirectJoinsTo(target.url());
    platform::RoomClientOptions trust;
    // With the certificate trusted the first connection succeeds, so the failure below comes from
    // the redirect and not from TLS.
    trust.caFile = secure.certificateFile();
    RoomClient client(secure.url(), trust);
    Recorder rec;
    rec.attach(client);
    client.connect();
    auto room = client.join("mainRoom", kToken);
    rec.attach(*room);
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.closed(); }));
    // "ready" is there because the join went out on the encrypted connection; "joined" is missing
    // because the redirect was refused.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "ready", "error", "close"}));
    // The target has served the whole test, so this covers the address table above as well.
    EXPECT_EQ(target.connections(), 0);
}

// A client its owner closed opens nothing more, not even where a redirect read meanwhile
// points.
TEST(RoomClientRedirect, AClosedClientFollowsNoRedirect) {
    ScriptedRoomServer first;
    ScriptedRoomServer target;
    JoinedClient c(first.url());
    ASSERT_TRUE(c.join(first));
    first.send(Value(ValueMap{{"op", Value("redirect")}, {"url", Value(target.url())}}));
    ASSERT_TRUE(first.flush());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // read, not yet pumped
    // Closed while the redirect is waiting to be pumped: the close has to win over a move that was
    // already read.
    c.client.close();
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.closed(); }));
    // Time for a connection to show up at the target, if one had been started.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(target.connections(), 0);
}

TEST(RoomAddress, RedirectTargetsStayOnTheHostAndItsSecurity) {
    const auto plain = *platform::parseRoomAddress("ws://Game.example:8080/ws");
    const auto secure = *platform::parseRoomAddress("wss://game.example/ws");
    struct Case {
        // A reference, so the two parsed addresses must outlive the table.
        const platform::RoomAddress& from;
        const char* url;
        const char* to;  // scheme://host-header path, or nullptr when refused
    };
    const Case cases[] = {
        {plain, "/ws/node-2", "ws://Game.example:8080 /ws/node-2"},
        {secure, "/ws/node-2?x=1", "wss://game.example /ws/node-2?x=1"},
        {plain, "ws://game.example:9001/ws", "ws://game.example:9001 /ws"},
        {plain, "wss://game.example/ws/n1", "wss://game.example /ws/n1"},
        {secure, "wss://GAME.example:8443", "wss://GAME.example:8443 /ws"},
        {secure, "ws://game.example/ws", nullptr},
        {plain, "ws://other.example:8080/ws", nullptr},
        {plain, "ws://game.example.evil:8080/ws", nullptr},
        {plain, "//other.example/ws", nullptr},
        {plain, "ws/node-2", nullptr},
        {plain, "/ws#x", nullptr},
        {plain, "/ws x", nullptr},
        {plain, "https://game.example/ws", nullptr},
        {plain, "", nullptr},
    };
    for (const auto& c : cases) {
        std::string why;
        auto to = platform::redirectTarget(c.from, c.url, &why);
        ASSERT_EQ(to.has_value(), c.to != nullptr) << c.url;
        if (!to) {
            // A refusal must come with a reason, whatever its wording.
            EXPECT_FALSE(why.empty()) << c.url;
            continue;
        }
        EXPECT_EQ((to->tls ? "wss://" : "ws://") + to->hostHeader() + " " + to->path, c.to)
            << c.url;
    }
}

TEST(RoomAddress, ParsesGameServerAddresses) {
    // Rows that must fail give just the first two fields; the rest are then false or null.
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        const char* port;
        const char* path;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:8080/ws", true, false, "127.0.0.1", "8080", "/ws", "127.0.0.1:8080"},
        {"ws://localhost:8080", true, false, "localhost", "8080", "/ws", "localhost:8080"},
        {"wss://games.example.org/ws?v=1", true, true, "games.example.org", "443", "/ws?v=1",
         "games.example.org"},
        {"ws://[::1]:9000/ws", true, false, "::1", "9000", "/ws", "[::1]:9000"},
        {"ws://host:80/x", true, false, "host", "80", "/x", "host"},
        {"http://host/ws", false},
        {"ws://", false},
        {"ws://:80/ws", false},
        {"ws://host:/ws", false},
        {"ws://host:99999/ws", false},
        {"ws://host:8a/ws", false},
        {"ws://user@host/ws", false},
        {"ws://[::1/ws", false},
    };
    for (const auto& c : cases) {
        auto a = platform::parseRoomAddress(c.url);
        ASSERT_EQ(a.has_value(), c.ok) << c.url;
        // Needed before the comparisons, because the expected strings of a refused address are
        // null pointers.
        if (!a) continue;
        EXPECT_EQ(a->tls, c.tls) << c.url;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->path, c.path) << c.url;
        EXPECT_EQ(a->hostHeader(), c.hostHeader) << c.url;
    }
}
