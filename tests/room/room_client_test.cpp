/*
 * Checks the room client against a scripted WebSocket server, from address parsing and the join
 * handshake to messages, errors, TLS and closing. The client collects events in the background and
 * hands them to its handlers when the owner calls pump, so each test pumps until the event it
 * waits for has been recorded. A join runs in the order open, ready, joined, state, and the room's
 * owner must call connect when told it is ready. Frames the server receives queue up on its side
 * and are taken one by one, so a test has to take the join frame before it can look at a later
 * one.
 */
#include "platform/room/client/room_client.h"

#include <gtest/gtest.h>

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
    // A steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the first pump, so one that already holds returns true without delivering
    // anything.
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
    // Taken when the recorder is built, so it must be built on the thread that pumps.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
    int closeCode = 0;

    // The thread flag is only ever set, so reading it once at the end of a test covers every event
    // noted before.
    void note(std::string e) {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        events.push_back(std::move(e));
    }
    bool has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    bool closed() const { return has("close"); }

    void attach(RoomClient& client) {
        client.onOpen([this] { note("open"); });
        client.onError([this](const std::string&) { note("error"); });
        client.onClose([this](int code) {
            closeCode = code;
            note("close");
        });
    }
    // The handlers keep the address of this recorder and of the room, so both must stay in place
    // while events can still arrive.
    void attach(Room& room) {
        room.onReadyToConnect([this, &room] {
            note("ready");
            // The join goes no further until the owner makes this call; a handler that left it out
            // would never see joined.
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
            messages.push_back(m);
        });
    }
};

const ValueMap kToken{{"token", Value("secret-token")}};

// A client with its recorder and room, kept together so that the addresses held by the handlers
// stay valid through a test.
struct JoinedClient {
    RoomClient client;
    Recorder rec;
    std::shared_ptr<Room> room;

    explicit JoinedClient(const std::string& url, platform::RoomClientOptions options = {})
        : client(url, options) {}

    // Brings the client to a joined room with its first state received. Handlers can be attached
    // after connect and join because no event is delivered before the first pump. Returns false
    // when the connection closes first, when no join frame reached the server, or when the room
    // does not count as joined.
    bool join(ScriptedRoomServer& server) {
        rec.attach(client);
        client.connect();
        room = client.join("mainRoom", kToken);
        rec.attach(*room);
        if (!pumpUntil(client, [&] { return rec.has("state") || rec.closed(); })) return false;
        // Takes the join frame off the server's queue, so the next frame a test asks for is one it
        // caused itself.
        auto joinFrame = server.nextFrame();
        return joinFrame && room->isJoined();
    }
};

}  // namespace

TEST(RoomClient, JoinsSendsAndReceivesInOrder) {
    ScriptedRoomServer server;
    JoinedClient c(server.url());
    // The steps of the join helper are written out here because that helper would use up the join
    // frame examined below.
    c.rec.attach(c.client);
    c.client.connect();
    c.room = c.client.join("mainRoom", kToken);
    c.rec.attach(*c.room);
    ASSERT_TRUE(pumpUntil(c.client, [&] { return c.rec.has("state"); }));
    // Compares the whole list, so a missing, repeated or misplaced event fails as well.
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
    // Entries are read by position because the order of keys is part of what is checked: op comes
    // first in the frame, and type before data in the message.
    EXPECT_EQ(sent->entries()[0].first, "op");
    ASSERT_TRUE(sent->mapAt("message"));
    EXPECT_EQ(sent->mapAt("message")->entries()[0].first, "type");
    EXPECT_EQ(sent->mapAt("message")->entries()[1].first, "data");
    EXPECT_EQ(*sent->mapAt("message")->mapAt("data")->intAt("boosterId"), 2);

    // The three messages carry 0.0, 1.0 and 2.0, so the values received show both their order and
    // that none was lost.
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
    // The flush and the pause give the message time to reach the client. An unchanged event count
    // then means that it is waiting for a pump, not that it is still on its way.
    ASSERT_TRUE(server.flush());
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
    // Removes the recorder's own handler, so that the handlers added below are the only ones
    // called.
    room.removeAllMessageHandlers();
    // Declared ahead of the first handler, which captures it by reference. It gets its real value
    // before the first pump, and so before the handler can run.
    Room::HandlerId b = 0;
    Room::HandlerId a = room.addMessageHandler([&](const ValueMap&) {
        calls.push_back("a");
        // The handler removes itself and then goes on using its captures, so the room has to keep
        // a running handler alive until it returns.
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
    // The first message calls a, which removes itself and b and adds c. So b never runs, although
    // it was registered when the message was sent, and a does not run for the second message.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST(RoomClient, RejoinLeaveAndRoomErrors) {
    ScriptedRoomServer server;
    RoomClient client(server.url());
    Recorder rec;
    rec.attach(client);
    client.connect();
    // The caller supplies the session to return to, and the room must report that one once joined.
    auto room = client.rejoin("mainRoom", "session-7", kToken);
    rec.attach(*room);
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("joined"); }));
    EXPECT_EQ(room->sessionId(), "session-7");
    auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (ValueMap{{"op", Value("rejoin")},
                                {"room", Value("mainRoom")},
                                {"sessionId", Value("session-7")},
                                {"options", Value(kToken)}}));

    // An error frame from the server goes to the room's handler with its code and text. It does
    // not count as a client error, as the check after the close confirms.
    server.send(Value(ValueMap{{"op", Value("error")},
                               {"code", Value(std::int32_t{4005})},
                               {"message", Value("bad token")}}));
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("room error 4005 bad token"); }));

    room->leave();
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.closed(); }));
    EXPECT_TRUE(rec.has("left"));
    // Leaving ends the whole connection with 1000, the normal WebSocket close code.
    EXPECT_EQ(rec.closeCode, 1000);
    EXPECT_FALSE(rec.has("error"));
    // The rejoin frame was taken earlier, so this is the next one the client sent.
    EXPECT_EQ(server.nextFrame()->stringAt("op")->c_str(), std::string("leave"));
    EXPECT_FALSE(room->isJoined());
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("late")}}));
}

TEST(RoomClient, SendsNothingBeforeTheJoinIsConfirmed) {
    ScriptedRoomServer::Options quiet;
    // The server takes the join but does not confirm it, which holds the room between ready and
    // joined.
    quiet.answerJoins = false;
    ScriptedRoomServer server(quiet);
    RoomClient client(server.url());
    Recorder rec;
    rec.attach(client);
    client.connect();
    auto room = client.join("mainRoom", kToken);
    rec.attach(*room);
    ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("ready"); }));
    // The message is refused, not stored for later: the server must see no second frame in the 0.3
    // seconds it is watched.
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("get_match_status")}}));
    ASSERT_TRUE(server.nextFrame());      // the join
    EXPECT_FALSE(server.nextFrame(0.3));  // and nothing else
}

// Each case joins properly first, then lets the server do one wrong thing, and expects an error
// followed by a close with the matching code: 1003 for a kind of data not accepted, 1007 for
// content that does not fit, 1009 for too much of it, and 1006 for a connection lost without a
// close frame.
TEST(RoomClient, HostileOrBrokenServersEndInErrorAndClose) {
    struct Case {
        const char* what;
        std::function<void(ScriptedRoomServer&)> act;
        int closeCode;
    };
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
             // The frame does have an op, so it is its size of more than 70000 bytes that ends the
             // connection.
             s.send(Value(ValueMap{{"op", Value(std::string(70000, 'x'))}}));
         },
         1009},
        {"dropped", [](ScriptedRoomServer& s) { s.dropConnection(); }, 1006},
    };
    for (const auto& c : cases) {
        // A new server and client for each case, because the case before has ended its connection.
        ScriptedRoomServer server;
        JoinedClient jc(server.url());
        ASSERT_TRUE(jc.join(server)) << c.what;
        c.act(server);
        ASSERT_TRUE(pumpUntil(jc.client, [&] { return jc.rec.closed(); })) << c.what;
        EXPECT_TRUE(jc.rec.has("error")) << c.what;
        EXPECT_EQ(jc.rec.closeCode, c.closeCode) << c.what;
        // A bad frame must not reach the message handlers, not even in part.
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
    // The code sent by the server is passed on as it came, here 1001.
    EXPECT_FALSE(jc.rec.has("error"));
}

TEST(RoomClient, UnreachableSilentOrBadAddressesFail) {
    // A port that was just free: nothing listens there.
    int freePort = 0;
    {
        boost::asio::io_context io;
        // Port 0 lets the system choose a free port. The acceptor closes at the end of the block,
        // which leaves the number known and nobody listening on it.
        boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        freePort = a.local_endpoint().port();
    }
    ScriptedRoomServer::Options hung;
    hung.silent = true;
    ScriptedRoomServer silent(hung);
    platform::RoomClientOptions quick;
    // Keeps the case of the silent server short: it would otherwise last as long as the default
    // handshake limit.
    quick.handshakeTimeoutSeconds = 0.5;

    // Four ways to fail before a connection stands: a refused port, a server that does not answer
    // the handshake, a scheme that is not WebSocket, and an address without a host.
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
        // The recorder also listens to the room, so this exact list shows that the room reported
        // nothing. Addresses that cannot be parsed fail through the same two events as a failed
        // connection.
        EXPECT_EQ(rec.events, (std::vector<std::string>{"error", "close"})) << url;
        EXPECT_EQ(rec.closeCode, 1006) << url;
    }
}

TEST(RoomClient, CanBeClosedOrDestroyedFromItsOwnHandlers) {
    ScriptedRoomServer server;
    {
        JoinedClient c(server.url());
        ASSERT_TRUE(c.join(server));
        // Closing from the owner's side is still reported through a pump, with 1000 and without an
        // error.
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
    // No recorder is attached here, so the call that carries the join on has to be made by hand.
    room->onReadyToConnect([&] { room->connect(); });
    room->onJoined([&] {
        // Two messages are sent so that a second one may already be waiting when the handler for
        // the first destroys the client.
        server.send(Value(
            ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}}));
        server.send(Value(
            ValueMap{{"op", Value("msg")}, {"message", Value(ValueMap{{"type", Value("x")}})}}));
    });
    room->addMessageHandler([&](const ValueMap&) {
        ++messages;
        // This runs inside the client's own pump, which must therefore not touch the client again
        // once the handler returns.
        client.reset();
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The pointer is checked on each pass because a pump can leave it empty.
    while (client && std::chrono::steady_clock::now() < until) {
        client->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(client);
    EXPECT_EQ(messages, 1);
    // The shared pointer keeps the room alive after its client has gone; sending through it must
    // then fail quietly.
    EXPECT_FALSE(room->send(ValueMap{{"type", Value("late")}}));
}

TEST(RoomClient, TlsVerifiesTheCertificateAndItsHost) {
    ScriptedRoomServer::Options tls;
    tls.tls = true;
    ScriptedRoomServer server(tls);
    ScriptedRoomServer::Options otherHost = tls;
    // This server's certificate names a host other than the one in its address. Its own
    // certificate file is trusted in the third case, so the host name is the one thing left to
    // refuse.
    otherHost.certificateHost = "game.example.invalid";
    ScriptedRoomServer wrongName(otherHost);

    struct Case {
        std::string url;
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
        // Waits for either outcome, so a refused connection ends the wait as soon as it closes.
        ASSERT_TRUE(pumpUntil(client, [&] { return rec.has("joined") || rec.closed(); }));
        EXPECT_EQ(rec.has("joined"), c.joins) << c.url << " " << c.caFile;
        // Joined and error must exclude each other: a refused certificate has to be reported as an
        // error and not just as a missing join.
        EXPECT_EQ(rec.has("error"), !c.joins) << c.url << " " << c.caFile;
    }
}

TEST(RoomAddress, ParsesGameServerAddresses) {
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        const char* port;
        const char* path;
        const char* hostHeader;
    };
    // A missing path becomes /ws and a missing port becomes 443 for wss. The host header leaves
    // out the scheme's usual port, so host:80 under ws gives just host. An IPv6 host loses its
    // brackets for connecting but keeps them in the header. The refused addresses include a port
    // above 65535, one that is not a number, and user information before the host.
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
        // Must come before the fields are read. The refused cases leave their expected strings
        // null, and the continue below keeps them from being compared.
        ASSERT_EQ(a.has_value(), c.ok) << c.url;
        if (!a) continue;
        EXPECT_EQ(a->tls, c.tls) << c.url;
        EXPECT_EQ(a->host, c.host) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->path, c.path) << c.url;
        EXPECT_EQ(a->hostHeader(), c.hostHeader) << c.url;
    }
}
