// The game server's own WebSocket framing, driven byte for byte by a raw client socket on
// 127.0.0.1, and a connection moving between two threads while frames flow both ways.

#include "server/game/room_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/value/value_codec.h"
#include "server/game/write_batch.h"

namespace server::online {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using platform::Value;
using platform::ValueMap;
using namespace std::chrono_literals;

// Polls until `done` holds, for ten seconds at most.
template <class Done>
bool until(Done done) {
    // The condition is tested before the clock, so one that already holds returns true without
    // sleeping. It runs on the calling thread, so whatever it reads from a loop's thread has to be
    // atomic or locked.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One io_context on a thread of its own, like a game thread.
struct Loop {
    asio::io_context ioc;
    // Without this guard `run()` would return as soon as no handler was pending, and later posts
    // would wait on a thread that had already finished.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    WriteBatch writes{ioc};
    // Declared last, so the context, the guard and the write batch are all built before the thread
    // starts running handlers.
    std::thread thread{[this] { ioc.run(); }};
    ~Loop() {
        work.reset();
        // Stopping abandons handlers still queued, so anything that must run on this loop has to
        // be waited for before the destructor. The join comes before the context is destroyed
        // under the running thread.
        ioc.stop();
        thread.join();
    }
    bool here() const { return std::this_thread::get_id() == thread.get_id(); }
};

// A server frame with its header stripped. For a close frame the payload starts with the code,
// high byte first: 0x03 0xE8 gives 1000. The unsigned casts keep 0xE8 from being sign-extended
// into the upper bits, and a payload too short for a code gives 0.
struct Frame {
    std::uint8_t opcode = 0;
    std::string payload;
    std::uint16_t closeCode() const {
        if (payload.size() < 2) return 0;
        return static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                          static_cast<unsigned char>(payload[1]));
    }
};

// A client frame as it goes on the wire: `first` is the first header byte (FIN, reserved bits
// and opcode), masked unless asked otherwise.
std::string clientFrame(std::uint8_t first, std::string_view payload, bool masked = true) {
    std::string out(1, static_cast<char>(first));
    const std::uint8_t maskBit = masked ? 0x80 : 0;
    // The shortest length form that fits is used: 5 goes into the second byte itself, 300 becomes
    // 126 then 01 2C, and 65536 becomes 127 then eight bytes, high byte first. The mask bit shares
    // the byte that holds the 7-bit value.
    if (payload.size() < 126) {
        out += static_cast<char>(maskBit | payload.size());
    } else if (payload.size() <= 0xffff) {
        out += static_cast<char>(maskBit | 126);
        out += static_cast<char>(payload.size() >> 8);
        out += static_cast<char>(payload.size() & 0xff);
    } else {
        out += static_cast<char>(maskBit | 127);
        for (int i = 0; i < 8; ++i)
            out += static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> (56 - 8 * i)) &
                                     0xff);
    }
    // A fixed key keeps the wire bytes the same on each run. It is sent only when masking, and
    // payload byte i is XORed with key byte i mod 4.
    const char key[4] = {'\x12', '\x34', '\x56', '\x78'};
    if (masked) out.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out += masked ? static_cast<char>(payload[i] ^ key[i & 3]) : payload[i];
    return out;
}

// 0x82 is FIN plus the binary opcode. Without FIN, 0x02 opens a fragmented message that
// `continuation` frames, opcode 0, must carry on.
std::string binary(std::string_view payload, bool fin = true) {
    return clientFrame(fin ? 0x82 : 0x02, payload);
}
std::string continuation(std::string_view payload, bool fin) {
    return clientFrame(fin ? 0x80 : 0x00, payload);
}
std::string closeWith(std::uint16_t code) {
    // Network byte order: 4321 is 0x10E1, sent as 10 E1.
    const char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    return clientFrame(0x88, std::string_view(body, 2));
}

std::string encoded(ValueMap map) {
    return platform::encodeValue(Value(std::move(map)));
}
// What the echoing server sends back for a frame: the same value, written the server's way.
std::string echoOf(const std::string& bytes) {
    // The decoded result is dereferenced unchecked, so `bytes` must be a valid encoded value.
    return platform::encodeValue(*platform::decodeValue(bytes));
}
std::string numbered(const std::string& op, std::int32_t n, std::size_t pad = 0) {
    return encoded(ValueMap{{"op", op}, {"n", n}, {"pad", std::string(pad, 'p')}});
}
// An encoded frame of exactly `size` bytes.
std::string frameOfSize(std::size_t size) {
    // The encoding's overhead is not known up front, so the padding starts 16 below the target and
    // grows by the shortfall until the size is reached. `size` must be at least 16, or the
    // unsigned subtraction wraps.
    std::size_t pad = size - 16;
    std::string bytes;
    for (;;) {
        bytes = encoded(ValueMap{{"op", "echo"}, {"pad", std::string(pad, 'x')}});
        if (bytes.size() >= size) break;
        pad += size - bytes.size();
    }
    // The loop also stops when a step overshoots, so exactness is checked here.
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

// A raw client: the upgrade by hand, then whatever bytes a test wants to send.
class RawClient {
public:
    explicit RawClient(unsigned short port) : socket_(ioc_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        // Sends small writes at once instead of gathering them, which `writeByteByByte` relies on
        // to deliver single bytes.
        socket_.set_option(tcp::no_delay(true));
        timeval tv{10, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        write(
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
    }

    // Waits for the 101 (separately, so that the server's side can be set up meanwhile).
    void upgraded() {
        boost::system::error_code ec;
        // `read_until` may take in more than the response head. `n` counts up to the end of the
        // blank line, so erasing `n` bytes leaves early frame bytes in `in_` for `read`.
        const std::size_t n = asio::read_until(socket_, asio::dynamic_buffer(in_), "\r\n\r\n", ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_EQ(in_.rfind("HTTP/1.1 101", 0), 0u) << in_;
        in_.erase(0, n);
    }

    void write(std::string_view bytes) {
        // A failed write is ignored because the server may already have ended the connection;
        // tests judge by what they read back and by the closed callback.
        boost::system::error_code ec;
        asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
    }
    void writeByteByByte(std::string_view bytes) {
        for (char c : bytes) {
            write(std::string_view(&c, 1));
            std::this_thread::sleep_for(1ms);
        }
    }

    // The next server frame, or none at the end of the stream.
    std::optional<Frame> read() {
        // Grows `in_` to at least n bytes and keeps any surplus for the next frame, since one
        // receive can hold several frames or part of one. An error, end of stream included, gives
        // false.
        auto need = [&](std::size_t n) {
            while (in_.size() < n) {
                char chunk[65536];
                boost::system::error_code ec;
                const std::size_t got = socket_.read_some(asio::buffer(chunk), ec);
                if (ec) return false;
                in_.append(chunk, got);
            }
            return true;
        };
        if (!need(2)) return std::nullopt;
        const auto b0 = static_cast<unsigned char>(in_[0]);
        const auto b1 = static_cast<unsigned char>(in_[1]);
        EXPECT_EQ(b0 & 0x80, 0x80) << "the server fragments nothing";
        EXPECT_EQ(b1 & 0x80, 0) << "server frames are not masked";
        std::size_t header = 2;
        std::uint64_t length = b1 & 0x7f;
        if (length >= 126) {
            // 126 means two length bytes follow and 127 means eight, making the header 4 or 10
            // bytes. The length is then built high byte first: 01 2C gives 1 * 256 + 44 = 300.
            header = length == 126 ? 4 : 10;
            if (!need(header)) return std::nullopt;
            length = 0;
            for (std::size_t i = 2; i < header; ++i)
                length = (length << 8) | static_cast<unsigned char>(in_[i]);
        }
        if (!need(header + length)) return std::nullopt;
        Frame f{static_cast<std::uint8_t>(b0 & 0x0f), in_.substr(header, length)};
        // Removes exactly one frame, so the bytes of the next one start at index 0.
        in_.erase(0, header + length);
        return f;
    }

    // Reads to the server's close frame and returns its code (0 when none came).
    std::uint16_t closeCode() {
        // Data and pong frames ahead of the close are consumed and discarded, so a test that cares
        // about them must read them first. A close frame without a code also gives 0.
        while (auto f = read())
            if (f->opcode == 0x8) return f->closeCode();
        return 0;
    }
    // True when the server ends the stream after its close.
    bool ended() { return !read(); }

    // Closes the sending half alone: the server sees the end of the stream while this side can
    // still read.
    void shutdown() {
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
    }

private:
    asio::io_context ioc_;
    tcp::socket socket_;
    // Bytes received but not yet parsed, shared by `upgraded` and `read`.
    std::string in_;
};

// The frame's "n", or -1.
int numberOf(const std::string& bytes) {
    // The number may decode as an int or as a byte, so both are tried, int first. Undecodable
    // bytes, a value that is no map and a missing "n" all give -1.
    auto v = platform::decodeValue(bytes);
    if (!v || !v->asMap()) return -1;
    return v->asMap()->intAt("n").value_or(v->asMap()->byteAt("n").value_or(-1));
}

// A listener on loop A handing each upgraded socket to a RoomConnection whose frames are
// echoed back; a test may add behaviour per op.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        acceptor_.open(tcp::v4());
        // Port 0 lets the system pick a free port, which `connect` reads back from the acceptor.
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        callbacks_.frame = [this](RoomConnection& c, ValueMap&& f) { onFrame(c, f); };
        // Goes to the same handler as `frame`, so a test that sends many frames quickly gets its
        // echoes whichever of the two callbacks is used.
        callbacks_.overLimit = [this](RoomConnection& c, const ValueMap& f) { onFrame(c, f); };
        callbacks_.closed = [this](RoomConnection&) { noteClosed(); };
    }
    // Runs while the derived fixture is still whole, so `home()` reaches its override and no
    // connection is left to call back into members being destroyed.
    void TearDown() override { disconnect(); }

    // Drops the server's side on its own thread and lets its handlers run out.
    void disconnect() {
        // Makes a second call harmless, as when `TearDown` follows a test that disconnected by
        // itself.
        if (!conn_) return;
        Loop& loop = home();
        std::promise<void> dropped, settled;
        // The lambda captures locals by reference, which is sound because this thread waits for
        // the promise before leaving the function.
        asio::post(loop.ioc, [&] {
            conn_->drop();
            conn_.reset();
            dropped.set_value();
        });
        dropped.get_future().wait();
        // This handler queues behind those already posted by the drop, so once it has run they
        // have finished and can no longer touch the count reset below.
        asio::post(loop.ioc, [&] { settled.set_value(); });
        settled.get_future().wait();
        std::lock_guard lock(mutex_);
        // Reset so that `waitClosed` for the next connection in the same test does not succeed on
        // this one's close.
        closedCount_ = 0;
    }
    virtual Loop& home() { return a_; }

    // Connects a raw client and sets up the server's side of it.
    RawClient& connect() {
        // The connect completes against the listen backlog before `accept` is called, so one
        // thread can play both sides. Emplacing also destroys the client of an earlier case.
        client_.emplace(acceptor_.local_endpoint().port());
        tcp::socket socket(a_.ioc);
        acceptor_.accept(socket);
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        boost::beast::http::read(socket, buffer, request);
        std::promise<void> started;
        // The connection is created and started on its loop's thread, where its handlers run.
        // Waiting for `started` keeps the captured socket and request alive and makes `conn_`
        // visible here.
        asio::post(a_.ioc, [&] {
            conn_ = std::make_shared<RoomConnection>(std::move(socket), callbacks_, a_.writes, 1);
            conn_->start(std::move(request), 30s);
            started.set_value();
        });
        started.get_future().wait();
        // Has to follow the start, because the blocking wait for the 101 would otherwise hold up
        // the code that gets it sent.
        client_->upgraded();
        return *client_;
    }

    // The frame is decoded and encoded again, not copied, which is why tests compare against
    // `echoOf`.
    virtual void onFrame(RoomConnection& c, const ValueMap& frame) { c.send(encoded(frame)); }

    void noteClosed() {
        std::lock_guard lock(mutex_);
        ++closedCount_;
        changed_.notify_all();
    }
    bool waitClosed() {
        std::unique_lock lock(mutex_);
        // The predicate covers a close that happened before the wait began, whose notification
        // would otherwise be missed.
        return changed_.wait_for(lock, 10s, [&] { return closedCount_ > 0; });
    }

    // Declared first because the acceptor needs its context, and so destroyed last: its thread is
    // still running while the members below go away.
    Loop a_;
    tcp::acceptor acceptor_{a_.ioc};
    RoomConnection::Callbacks callbacks_;
    std::shared_ptr<RoomConnection> conn_;
    std::optional<RawClient> client_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by `mutex_`: the closed callback raises it on a loop's thread while the test's
    // thread waits.
    int closedCount_ = 0;
};

const std::string small = encoded(ValueMap{{"op", "echo"}, {"n", std::int32_t{7}}});

TEST_F(ConnectionTest, FramesThatAreHandedOnArriveWholeAndInOrder) {
    // 300 is past 125 and needs the 16-bit length; 65536 is one past 0xFFFF and needs the 64-bit
    // one.
    const std::string long126 = frameOfSize(300);
    const std::string long127 = frameOfSize(65536);  // the largest message there may be
    struct Case {
        const char* what;
        std::string wire;
        std::vector<std::string> expected;  // payloads of the server's frames, in order
        std::vector<std::uint8_t> opcodes;
    };
    // Cuts one message into bytes 0-2, 3-6 and the rest, so neither of the first two pieces
    // decodes alone and the server has to join them.
    const std::string a = small.substr(0, 3), b = small.substr(3, 4), c = small.substr(7);
    std::string many, manyExpected;
    std::vector<std::string> fifty;
    for (int i = 0; i < 50; ++i) {
        many += binary(numbered("echo", i));
        fifty.push_back(numbered("echo", i));
    }
    // In the ping case the pong is expected first: a control frame is answered at once, while the
    // message around it is still incomplete.
    const std::vector<Case> cases = {
        {"fragmented",
         binary(a, false) + continuation(b, false) + continuation(c, true),
         {small},
         {0x2}},
        {"ping between fragments",
         binary(a, false) + clientFrame(0x89, "hi") + continuation(b + c, true),
         {"hi", small},
         {0xa, 0x2}},
        {"16-bit length", binary(long126), {long126}, {0x2}},
        {"64-bit length", binary(long127), {long127}, {0x2}},
        {"a pong is taken quietly", clientFrame(0x8a, "x") + binary(small), {small}, {0x2}},
        {"many in one segment", many, fifty, std::vector<std::uint8_t>(50, 0x2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RawClient& client = connect();
        client.write(k.wire);
        for (std::size_t i = 0; i < k.expected.size(); ++i) {
            auto f = client.read();
            ASSERT_TRUE(f) << "frame " << i;
            EXPECT_EQ(f->opcode, k.opcodes[i]);
            // Data frames are echoes and go through `echoOf`; a pong must return the ping's
            // payload unchanged.
            EXPECT_EQ(f->payload, f->opcode == 0x2 ? echoOf(k.expected[i]) : k.expected[i])
                << "frame " << i;
        }
        disconnect();
    }
}

// One batch of writes holds frames for several connections at once: each connection's frames
// still arrive whole and in the order they were made, and a close made in the same batch
// follows its connection's frames.
TEST(WriteBatchTest, ABatchsFramesArriveWholeAndInOrderOnEveryConnection) {
    Loop loop;
    tcp::acceptor acceptor(loop.ioc, {asio::ip::make_address("127.0.0.1"), 0});
    constexpr int frames = 300;
    std::array<std::shared_ptr<RoomConnection>, 2> conns;
    RoomConnection::Callbacks callbacks;
    // A single client frame sets off 600 sends from one handler, alternating between the
    // connections. The padding of 200 on the second makes the frame lengths differ, so bytes mixed
    // between the two would break the parse or the numbering.
    callbacks.frame = [&](RoomConnection&, ValueMap&&) {
        for (int i = 0; i < frames; ++i)
            for (int k = 0; k < 2; ++k)
                conns[k]->send(numbered("n", i, k == 0 ? 0 : 200));
        conns[0]->close(1000);
    };
    callbacks.closed = [](RoomConnection&) {};
    std::array<std::optional<RawClient>, 2> clients;
    for (int k = 0; k < 2; ++k) {
        clients[k].emplace(acceptor.local_endpoint().port());
        tcp::socket socket(loop.ioc);
        acceptor.accept(socket);
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        boost::beast::http::read(socket, buffer, request);
        std::promise<void> started;
        // `k` is copied, while the socket, request and promise are captured by reference and
        // outlive the handler because of the wait below.
        asio::post(loop.ioc, [&, k] {
            conns[k] =
                std::make_shared<RoomConnection>(std::move(socket), callbacks, loop.writes, k + 1);
            conns[k]->start(std::move(request), 30s);
            started.set_value();
        });
        started.get_future().wait();
        clients[k]->upgraded();
    }
    // Sent once both connections exist, because the callback sends on both of them.
    clients[0]->write(binary(small));
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < frames; ++i) {
            auto f = clients[k]->read();
            ASSERT_TRUE(f) << "connection " << k << ", frame " << i;
            EXPECT_EQ(numberOf(f->payload), i) << "connection " << k;
        }
    }
    EXPECT_EQ(clients[0]->closeCode(), 1000);
    std::promise<void> dropped;
    // The connections are dropped and released on their own thread, and the wait keeps the loop
    // and callbacks alive until that is done.
    asio::post(loop.ioc, [&] {
        for (auto& c : conns) {
            c->drop();
            c.reset();
        }
        dropped.set_value();
    });
    dropped.get_future().wait();
}

TEST_F(ConnectionTest, AFrameDeliveredByteByByteIsOneFrame) {
    RawClient& client = connect();
    // The pauses spread the bytes out, so the header, mask and payload are likely to reach the
    // server in separate reads. The ping behind shows that parsing resumes at the right byte.
    client.writeByteByByte(binary(small) + clientFrame(0x89, "p"));
    auto echo = client.read();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->payload, echoOf(small));
    auto pongFrame = client.read();
    ASSERT_TRUE(pongFrame);
    EXPECT_EQ(pongFrame->opcode, 0xa);
    EXPECT_EQ(pongFrame->payload, "p");
}

TEST_F(ConnectionTest, BrokenFramesCloseWithTheirCodeAndEndTheConnection) {
    // 70000 needs the 64-bit form, so the header is 2 + 8 + 4 mask bytes = 14. No payload is sent,
    // so the server has to refuse on the announced length.
    std::string oversizeHeader = binary(std::string(70000, 'x')).substr(0, 14);
    struct Case {
        const char* what;
        std::string wire;
        std::uint16_t code;
    };
    // 1002 is a protocol error, 1003 an unsupported data type, 1007 bad content and 1009 a message
    // too big. The two fragments of 40000 each fit under 65536 but total 80000. The overlong
    // length case spells 5 in the 16-bit form; its explicit size of 13 is needed because the
    // literal holds a zero byte.
    const std::vector<Case> cases = {
        {"unmasked", clientFrame(0x82, small, false), 1002},
        {"text", clientFrame(0x81, "{\"op\":\"join\"}"), 1003},
        {"oversize, announced by its header alone", oversizeHeader, 1009},
        {"oversize by its fragments",
         binary(std::string(40000, 'x'), false) + continuation(std::string(40000, 'x'), true),
         1009},
        {"a reserved bit", clientFrame(0xc2, small), 1002},
        {"a reserved data opcode", clientFrame(0x83, small), 1002},
        {"a reserved control opcode", clientFrame(0x8b, ""), 1002},
        {"a continuation with no message", continuation(small, true), 1002},
        {"a new message inside a fragmented one", binary("a", false) + binary(small), 1002},
        {"a fragmented ping", clientFrame(0x09, "x"), 1002},
        {"a control frame over 125 bytes", clientFrame(0x89, std::string(126, 'x')), 1002},
        {"a close of one byte", clientFrame(0x88, "x"), 1002},
        {"a close with a code no one may send", closeWith(1005), 1002},
        {"a length in a longer form than it needs",
         std::string("\x82\xfe\x00\x05\x12\x34\x56\x78hello", 13), 1002},
        {"not a room frame", binary("\x92\x01\x02"), 1007},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RawClient& client = connect();
        client.write(k.wire);
        EXPECT_EQ(client.closeCode(), k.code);
        // The client completes the handshake, after which the server must end the stream without
        // another frame.
        client.write(closeWith(k.code));
        EXPECT_TRUE(client.ended());
        client.shutdown();
        EXPECT_TRUE(waitClosed());
        disconnect();
    }
}

TEST_F(ConnectionTest, TheCloseHandshakeWorksFromEitherSide) {
    {
        SCOPED_TRACE("the client closes");
        RawClient& client = connect();
        // Both frames go in one write, so the message ahead of the close must still be handled and
        // echoed before the close is answered.
        client.write(binary(small) + closeWith(4321));
        auto echo = client.read();
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->payload, echoOf(small));
        EXPECT_EQ(client.closeCode(), 4321);  // answered with its own code
        EXPECT_TRUE(client.ended());
        EXPECT_TRUE(waitClosed());
        disconnect();
    }
    {
        SCOPED_TRACE("the server closes");
        RawClient& client = connect();
        std::promise<void> closing;
        // `send` and `close` are called on the connection's loop, and all three calls are made
        // before the client reads anything.
        asio::post(a_.ioc, [&] {
            conn_->send(small);
            conn_->close(4010);
            conn_->send(small);  // nothing leaves after the close
            closing.set_value();
        });
        closing.get_future().wait();
        auto first = client.read();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->payload, small);
        auto closeFrame = client.read();
        ASSERT_TRUE(closeFrame);
        EXPECT_EQ(closeFrame->opcode, 0x8);
        EXPECT_EQ(closeFrame->closeCode(), 4010);
        // Frames the client still sends before its answer are not handed on.
        client.write(binary(small) + closeWith(4010));
        // The end of the stream comes straight after the close, so neither the second `send` nor
        // an echo of the late frame went out.
        EXPECT_TRUE(client.ended());
        EXPECT_TRUE(waitClosed());
    }
}

// A client that reads nothing while the server keeps sending is dropped, rather than held
// in memory without end.
class FloodTest : public ConnectionTest {
    // Each incoming frame asks for 1000 * 8192 bytes, about 8 MB, so the twelve sent by the test
    // ask for about 98 MB, far more than the socket buffers would normally take up.
    void onFrame(RoomConnection& c, const ValueMap&) override {
        const std::string big(8192, 'b');
        for (int i = 0; i < 1000; ++i)
            c.send(big);
    }
};

TEST_F(FloodTest, AClientThatStopsReadingIsDropped) {
    RawClient& client = connect();
    // The pauses let the server work on its output between requests. Writes after the drop may
    // fail, which `write` ignores.
    for (int i = 0; i < 12; ++i) {
        client.write(binary(small));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(waitClosed());
}

// ---- moving between threads -------------------------------------------------------------------

// Frames are echoed on whichever loop the connection is on; "move" sends it to the other one,
// "burst" sends a great many numbered frames, "moveSlow" moves and then keeps the old thread
// busy while the client hangs up.
class MigrateTest : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // Builds callbacks tied to one loop, so each handler knows which thread it must be on. A
        // move swaps in the other loop's set, and any call on the wrong thread leaves
        // `wrongThread` set.
        auto on = [this](Loop& loop) {
            RoomConnection::Callbacks cb;
            cb.frame = [this, &loop](RoomConnection& c, ValueMap&& f) { handle(loop, c, f); };
            cb.overLimit = [this, &loop](RoomConnection& c, const ValueMap& f) {
                handle(loop, c, f);
            };
            cb.closed = [this, &loop](RoomConnection&) {
                if (!loop.here()) wrongThread = true;
                // Stored before `noteClosed`, so a test woken by `waitClosed` reads the loop that
                // closed this connection.
                closedOn = &loop;
                noteClosed();
            };
            return cb;
        };
        onA_ = on(a_);
        onB_ = on(b_);
        callbacks_ = onA_;
    }

    void handle(Loop& loop, RoomConnection& c, const ValueMap& f) {
        if (!loop.here()) wrongThread = true;
        const std::string& op = *f.stringAt("op");
        if (op == "burst") {
            // 400 frames of over 32000 bytes make about 12.8 MB, enough to leave output queued
            // while the client is not reading.
            for (int i = 0; i < burstFrames; ++i)
                c.send(numbered("b", i, 32000));
            burstQueued = true;
            return;
        }
        // Numbers 6, 13, 20 and so on also move the connection. Their echo is sent before the
        // move, so it must come out ahead of anything sent from the target.
        if (op == "move" || op == "moveSlow" || (op == "n" && numberOf(encoded(f)) % 7 == 6)) {
            if (op != "move" && op != "moveSlow") c.send(encoded(f));
            moveAway(loop, c);
            // Sleeps inside the handler, so the old loop can run nothing else while the peer's
            // close or hang-up arrives.
            if (op == "moveSlow") std::this_thread::sleep_for(300ms);
            return;
        }
        c.send(encoded(f));
    }

    void moveAway(Loop& from, RoomConnection& c) {
        Loop& other = &from == &a_ ? b_ : a_;
        moving_ = true;
        c.migrate(other.ioc, &other == &a_ ? onA_ : onB_, other.writes,
                  [this, &other](const std::shared_ptr<RoomConnection>& moved) {
                      if (!other.here()) wrongThread = true;
                      // `where_` must change before `moving_` clears. In the other order,
                      // `moveFromOutside` on the old loop could see no move in progress and itself
                      // still as the owner, and start a second move from the wrong thread.
                      where_ = &other;
                      moving_ = false;
                      // Counted before "arrived" is sent, so a client that has read that frame
                      // finds the move already in `moves`.
                      ++moves;
                      arrivedOpen = moved->open();
                      moved->send(encoded(ValueMap{{"op", "arrived"}}));
                  });
    }

    // A move started by the owner outside the connection's own handlers, while its read is
    // pending: only the thread it is on may start one.
    void moveFromOutside(Loop& loop) {
        asio::post(loop.ioc, [this, &loop] {
            // Checked on the loop's own thread when the handler runs, not when it is posted, since
            // the connection may have moved in between. A post to the loop without the connection
            // does nothing.
            if (moving_ || where_ != &loop || !conn_) return;
            moveAway(loop, *conn_);
        });
    }

    // Makes `disconnect` drop the connection on the loop it last arrived at.
    Loop& home() override { return *where_.load(); }

    Loop b_;
    std::atomic<Loop*> where_{&a_};
    std::atomic<bool> moving_{false};
    RoomConnection::Callbacks onA_, onB_;
    std::atomic<bool> wrongThread{false};
    std::atomic<int> moves{0};
    std::atomic<bool> arrivedOpen{false};
    std::atomic<bool> burstQueued{false};
    std::atomic<Loop*> closedOn{nullptr};
    static constexpr int burstFrames = 400;
};

TEST_F(MigrateTest, FramesFlowBothWaysWhileTheConnectionMovesBackAndForth) {
    RawClient& client = connect();
    constexpr int total = 700;
    // Writing on a separate thread while this one reads keeps both directions busy during the
    // moves; the short pauses spread the frames over many of them.
    std::thread writer([&] {
        for (int i = 0; i < total; ++i) {
            client.write(binary(numbered("n", i)));
            if (i % 10 == 0) std::this_thread::sleep_for(2ms);
        }
    });
    std::atomic<bool> done{false};
    std::thread mover([&] {
        // Posts to both loops without knowing where the connection is; the checks in
        // `moveFromOutside` discard the post that does not apply.
        while (!done) {
            moveFromOutside(a_);
            moveFromOutside(b_);
            std::this_thread::sleep_for(3ms);
        }
    });
    int next = 0, arrivals = 0;
    while (next < total) {
        auto f = client.read();
        ASSERT_TRUE(f) << "after " << next;
        auto v = platform::decodeValue(f->payload);
        ASSERT_TRUE(v && v->asMap());
        // Arrival frames can fall between any two echoes, so they are counted apart from the
        // numbered sequence.
        if (*v->asMap()->stringAt("op") == "arrived") {
            ++arrivals;
            continue;
        }
        ASSERT_EQ(numberOf(f->payload), next) << "lost, repeated or out of order";
        ++next;
    }
    writer.join();
    done = true;
    mover.join();
    // The numbered frames alone ask for 700 / 7 = 100 moves, 6 up to 699, so a higher count shows
    // that moves started from outside took place too.
    EXPECT_GT(moves.load(), total / 7);
    // Each counted move sends one "arrived", so these reads have a frame to wait for. `moves` is
    // read again each round because a last posted move may still finish.
    while (arrivals < moves) {
        auto f = client.read();
        ASSERT_TRUE(f);
        ++arrivals;
    }
    EXPECT_FALSE(wrongThread);
}

TEST_F(MigrateTest, OutputHalfWrittenBeforeTheMoveLeavesWholeFromTheTarget) {
    RawClient& client = connect();
    // The client reads nothing yet, so most of the burst is still queued or half written
    // when the move starts.
    client.write(binary(encoded(ValueMap{{"op", "burst"}})));
    ASSERT_TRUE(until([&] { return burstQueued.load(); }));
    // Sent in one write, so the numbered frame may already be in the old loop's read buffer when
    // the move starts.
    client.write(binary(encoded(ValueMap{{"op", "move"}})) + binary(numbered("n", 0)));
    for (int i = 0; i < burstFrames; ++i) {
        auto f = client.read();
        ASSERT_TRUE(f) << i;
        // Comparing whole payloads, not just numbers, catches a frame cut short, repeated or
        // spliced at the handover.
        ASSERT_EQ(f->payload, numbered("b", i, 32000)) << i;
    }
    auto arrived = client.read();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(*platform::decodeValue(arrived->payload)->asMap()->stringAt("op"), "arrived");
    auto echo = client.read();  // read before the move, handed over on the target
    ASSERT_TRUE(echo);
    EXPECT_EQ(numberOf(echo->payload), 0);
    EXPECT_EQ(moves, 1);
    EXPECT_FALSE(wrongThread);
}

TEST_F(MigrateTest, AConnectionThePeerClosesDuringTheMoveArrivesAndClosesThere) {
    {
        SCOPED_TRACE("with a close frame");
        RawClient& client = connect();
        // The close may be read together with the move request, yet it has to be answered, and
        // reported as closed, on the target loop.
        client.write(binary(encoded(ValueMap{{"op", "moveSlow"}})) + closeWith(1000));
        EXPECT_EQ(client.closeCode(), 1000);
        EXPECT_TRUE(waitClosed());
        EXPECT_EQ(closedOn.load(), &b_);
        EXPECT_EQ(moves, 1);
        disconnect();
    }
    {
        SCOPED_TRACE("by hanging up");
        // `connect` sets up each connection on loop A, so the state left by the first case has to
        // be put back, or `home()` would name the wrong loop.
        where_ = &a_;
        moves = 0;
        closedOn = nullptr;
        RawClient& client = connect();
        client.write(binary(encoded(ValueMap{{"op", "moveSlow"}})));
        // `moving_` is set before the handler's 300 ms sleep, so the hang-up that follows normally
        // lands while the old thread is still busy.
        ASSERT_TRUE(until([&] { return moving_.load(); }));  // hung up in the middle of the move
        client.shutdown();
        EXPECT_TRUE(waitClosed());
        EXPECT_EQ(closedOn.load(), &b_);
        EXPECT_EQ(moves, 1);
    }
    EXPECT_FALSE(wrongThread);
}

}  // namespace
}  // namespace server::online
