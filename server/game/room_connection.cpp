/*
 * Runs one client's WebSocket connection: Beast answers the upgrade, and from then on frames are
 * parsed and written here on the bare socket. Bytes go from read() through parse() and
 * handleFrame() to deliver(), which hands a decoded map to the owner's callback. Outgoing frames
 * gather in next_ until a flush swaps them into out_. Nothing is locked, so calls belong on the
 * thread that currently runs the connection. pendingOps_ counts the operations under way, because
 * migrate() may hand the connection to another thread only once that count is zero.
 */
#include "server/game/room_connection.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstring>

#include "platform/room/value/value_codec.h"
#include "platform/room/websocket_frame/websocket_frame.h"
#include "server/game/game_messages.h"
#include "server/game/write_batch.h"

namespace server::online {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace frame = platform::websocket;
using boost::asio::ip::tcp;
using frame::binary;
using frame::closeFrame;
using frame::continuation;
using frame::ping;
using frame::pong;
using frame::text;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
// Holds for a whole message, with all its fragments added up.
constexpr std::size_t maxMessageBytes = 65536;
// A client that stops reading must not make the server hold its messages without end.
constexpr std::size_t maxQueuedFrames = 4096;
// Frames a client may send per second, with a burst; beyond it frames are ignored. Taps have
// their own, tighter limit inside the battle.
constexpr double framesPerSecond = 60;
// A spent allowance is full again after two seconds of silence.
constexpr double frameBurst = 120;
// Room frames are small: a read buffer this size holds many of them, and grows only for the
// rare large one.
constexpr std::size_t readChunk = 2048;
// Buffers keep their size from one frame to the next; one grown by a rare burst or large frame
// is given back once empty, so that ten thousand idle connections stay small.
constexpr std::size_t keepBufferUpTo = 64 * 1024;
// Longest time spent in Closing before the connection is dropped without the rest of the
// handshake.
constexpr auto closeHandshakeTime = 10s;

enum CloseCode : std::uint16_t {
    normal = 1000,
    protocolError = 1002,
    unknownData = 1003,
    badPayload = 1007,
    policyError = 1008,
    tooBig = 1009,
};

// 1004 to 1006 and 1015 are left out: they are reserved and may not stand in a close frame.
bool validCloseCode(std::uint16_t code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

// XORs eight bytes at a time with the key repeated twice. The key is loaded in memory order, so
// the machine's byte order does not matter. The tail starts at a multiple of eight, which keeps i
// & 3 in step: of 13 bytes, one word covers 0 to 7, and bytes 8 to 12 use key bytes 0, 1, 2, 3, 0.
void unmask(char* data, std::size_t size, const unsigned char key[4]) {
    std::uint32_t k32;
    std::memcpy(&k32, key, 4);
    const std::uint64_t k64 = (static_cast<std::uint64_t>(k32) << 32) | k32;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        w ^= k64;
        std::memcpy(data + i, &w, 8);
    }
    for (; i < size; ++i)
        data[i] = static_cast<char>(data[i] ^ key[i & 3]);
}
}  // namespace

// Beast answers the upgrade request (refusals and the handshake's time limit stay its own);
// the socket leaves the stream once the 101 is written.
struct RoomConnection::Handshake {
    websocket::stream<tcp::socket> ws;
    explicit Handshake(tcp::socket s) : ws(std::move(s)) {}
};

// Lives from migrate() to arrive(). While it is set, reads, writes and timers are not started, and
// handlers that finish record their result here and count down.
struct RoomConnection::Move {
    asio::io_context* target;
    Callbacks* callbacks;
    WriteBatch* batch;
    std::function<void(const std::shared_ptr<RoomConnection>&)> arrived;
    bool failed = false;
    bool wasClosed = false;
    // -1 means that there is no open socket to carry over.
    tcp::socket::native_handle_type fd = -1;
    tcp protocol = tcp::v4();
};

RoomConnection::RoomConnection(tcp::socket socket, Callbacks& callbacks, WriteBatch& batch,
                               std::uint64_t id)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      callbacks_(&callbacks),
      batch_(&batch),
      id_(id),
      frameTokens_(frameBurst),
      frameRefilled_(Clock::now()),
      lastHeard_(frameRefilled_) {}

RoomConnection::~RoomConnection() = default;

// The object must already be owned by a shared_ptr, since each handler keeps it alive through
// shared_from_this().
void RoomConnection::start(beast::http::request<beast::http::string_body> request,
                           Clock::duration joinDeadline) {
    boost::system::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    // Until the upgrade ends the socket lives inside handshake_, which is why drop() and migrate()
    // look there first.
    handshake_ = std::make_unique<Handshake>(std::move(socket_));
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = 10s;
    // Beast's idle timeout and pings are off because keepAlive() does that work.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    handshake_->ws.set_option(timeouts);
    ++pendingOps_;
    handshake_->ws.async_accept(
        request, [self = shared_from_this(), joinDeadline](beast::error_code ec) {
            --self->pendingOps_;
            if (self->state_ == State::Closed) {
                // Dropped while the upgrade was under way.
                self->handshake_.reset();
                return;
            }
            if (!ec) {
                // Taken back before handshake_ is reset, which would otherwise close the socket
                // with the stream. It is made non-blocking because writeSome() relies on
                // would_block to stop.
                self->socket_ = std::move(self->handshake_->ws.next_layer());
                boost::system::error_code ignored;
                self->socket_.non_blocking(true, ignored);
                self->state_ = State::Open;
                // Counted from the end of the upgrade. If a move is waiting, arrive() arms the
                // timer for it on the new thread.
                self->joinBy_ = Clock::now() + joinDeadline;
            }
            self->handshake_.reset();
            if (self->move_) {
                if (ec) self->move_->failed = true;
                self->opDone();
                return;
            }
            if (ec) {
                self->finish();
                return;
            }
            self->opened();
        });
}

void RoomConnection::opened() {
    lastHeard_ = Clock::now();
    armTimer(joinBy_);
    // Frames sent during the upgrade could only queue; this sends them.
    flush();
    read();
}

void RoomConnection::cancelJoinDeadline() {
    // Clearing the time also disarms a wait that has already fired but whose handler has not run.
    // The timer is cancelled only in Open, since in Closing it guards the close handshake.
    joinBy_ = {};
    if (state_ == State::Open) timer_.cancel();
}

void RoomConnection::holdFrames() {
    // Stops parsing and new reads. A read already under way still adds its bytes to in_, where
    // they wait for resumeFrames().
    held_ = true;
}

void RoomConnection::resumeFrames() {
    if (!held_) return;
    held_ = false;
    // Inside our own parse the loop simply goes on.
    if (parsing_ || resumePosted_ || move_ || state_ == State::Closed || state_ == State::Accepting)
        return;
    // Posted, so that the caller gets no frame callback from inside this call; the flag keeps
    // repeated calls from posting twice.
    resumePosted_ = true;
    ++pendingOps_;
    asio::post(timer_.get_executor(), [self = shared_from_this()] {
        --self->pendingOps_;
        self->resumePosted_ = false;
        if (self->move_) {
            self->opDone();
            return;
        }
        if (self->state_ == State::Closed || self->held_) return;
        // Whole frames may already lie in in_ from before the hold, so they are handled before
        // more is read.
        self->parse();
        self->read();
    });
}

void RoomConnection::keepAlive(Clock::time_point now, Clock::duration pingAfter,
                               Clock::duration deadAfter) {
    // With the defaults of 10 and 20 s, a connection last heard at 0 s is pinged at the first
    // check from 10 s on and dropped at the first from 20 s on. Closing is left to its own
    // deadline.
    if (state_ != State::Open || move_) return;
    const auto silent = now - lastHeard_;
    if (silent >= deadAfter) {
        // Posted: the owner is walking its connections, and a drop ends in its close callback.
        ++pendingOps_;
        asio::post(timer_.get_executor(), [self = shared_from_this()] {
            --self->pendingOps_;
            if (self->move_) {
                // The new owner's sweep sees the silence again.
                self->opDone();
                return;
            }
            self->drop();
        });
    } else if (silent >= pingAfter && !pinging_) {
        pinging_ = true;
        queueFrame(ping, {});
        scheduleFlush();
    }
}

// ---- reading ----------------------------------------------------------------------------------

void RoomConnection::read() {
    // One read at a time: the steps below move or reallocate in_, which must not happen while the
    // socket holds a pointer into it.
    if (reading_ || held_ || move_ || state_ == State::Closed || state_ == State::Accepting) return;
    if (inBegin_ == inEnd_) {
        inBegin_ = inEnd_ = 0;
        if (in_.size() > keepBufferUpTo) std::vector<char>().swap(in_);
    }
    if (inBegin_ > 0) {
        std::memmove(in_.data(), in_.data() + inBegin_, inEnd_ - inBegin_);
        inEnd_ -= inBegin_;
        inBegin_ = 0;
    }
    // Grows when less than 1024 bytes are free: with 1500 of 2048 used, 548 are left, and the
    // buffer becomes 3548.
    if (in_.size() - inEnd_ < readChunk / 2) in_.resize(std::max(readChunk, inEnd_ + readChunk));
    reading_ = true;
    ++pendingOps_;
    socket_.async_read_some(asio::buffer(in_.data() + inEnd_, in_.size() - inEnd_),
                            [self = shared_from_this()](const boost::system::error_code& ec,
                                                        std::size_t n) { self->onRead(ec, n); });
}

void RoomConnection::onRead(const boost::system::error_code& ec, std::size_t n) {
    --pendingOps_;
    reading_ = false;
    // Bytes that arrived before the cancel took effect are kept for the new thread, so the stream
    // has no gap. operation_aborted is that cancel itself; another error marks the move as failed.
    if (move_) {
        if (!ec)
            inEnd_ += n;
        else if (ec != asio::error::operation_aborted)
            move_->failed = true;
        opDone();
        return;
    }
    if (state_ == State::Closed) return;
    if (ec) {
        drop();
        return;
    }
    inEnd_ += n;
    // Whatever arrives proves the peer alive, not just a pong, and allows the next ping.
    lastHeard_ = Clock::now();
    pinging_ = false;
    // Reading goes on even when the input is thrown away, so that the end of the peer's stream is
    // noticed and drops the connection.
    if (ignoreInput_) {
        inBegin_ = inEnd_ = 0;
    } else if (!held_) {
        parse();
    }
    read();
}

void RoomConnection::parse() {
    parsing_ = true;
    // Checked anew for each frame, because the owner's callback may hold frames, close or migrate
    // in the middle of a buffer. What is left stays in in_.
    while (!held_ && !move_ && !ignoreInput_ && state_ != State::Closed) {
        const std::size_t avail = inEnd_ - inBegin_;
        if (avail < 2) break;
        auto* p = reinterpret_cast<unsigned char*>(in_.data() + inBegin_);
        const bool fin = (p[0] & 0x80) != 0;
        const std::uint8_t opcode = p[0] & 0x0f;
        const bool control = (opcode & 0x8) != 0;
        if ((p[0] & 0x70) != 0 || (opcode > binary && opcode < closeFrame) || opcode > pong ||
            (p[1] & 0x80) == 0) {
            // Reserved bits (no extension is ever agreed), reserved opcodes, or an unmasked
            // client frame.
            fail(protocolError);
            break;
        }
        const std::optional<frame::PayloadLength> read = frame::readPayloadLength(p, avail);
        if (!read) break;
        if (!read->canonical) {
            fail(protocolError);
            break;
        }
        const std::size_t header = read->headerBytes;
        const std::uint64_t length = read->value;
        if (control && (!fin || length > 125)) {
            fail(protocolError);
            break;
        }
        // Subtracting from the limit avoids overflow with a 64-bit length chosen by the peer. With
        // 60000 bytes gathered, the next fragment may bring at most 5536. This check also bounds
        // the sum and the resize below.
        if (!control && length > maxMessageBytes - (inMessage_ ? message_.size() : 0)) {
            fail(tooBig);
            break;
        }
        if (avail < header + 4 + length) {
            const std::size_t need = header + 4 + static_cast<std::size_t>(length);
            // Makes room for the whole frame at once, so that a large one does not creep in by
            // small steps.
            if (in_.size() - inBegin_ < need) in_.resize(inBegin_ + need);
            break;
        }
        unsigned char key[4];
        std::memcpy(key, p + header, 4);
        char* payload = reinterpret_cast<char*>(p) + header + 4;
        const auto size = static_cast<std::size_t>(length);
        unmask(payload, size, key);
        // Moved past the frame before it is handled: fail() sets both offsets to 0, and adding the
        // size after that would leave inBegin_ beyond inEnd_.
        inBegin_ += header + 4 + size;
        handleFrame(opcode, fin, payload, size);
    }
    parsing_ = false;
    if (inBegin_ == inEnd_) inBegin_ = inEnd_ = 0;
}

// A binary frame without fin opens a message, continuations append to it, and the one with fin
// delivers it. Control frames may come in between and leave message_ alone. False means that the
// connection is ending; parse() sees that from the state instead.
bool RoomConnection::handleFrame(std::uint8_t opcode, bool fin, char* payload, std::size_t size) {
    switch (opcode) {
        case continuation:
            if (!inMessage_) {
                fail(protocolError);
                return false;
            }
            message_.append(payload, size);
            if (fin) {
                inMessage_ = false;
                deliver(message_);
                message_.clear();
            }
            return true;
        case text:
        case binary:
            if (inMessage_) {
                fail(protocolError);
                return false;
            }
            // The room protocol is binary only, so text is answered with a close.
            if (opcode == text) {
                close(unknownData);
                return false;
            }
            if (fin) {
                deliver(std::string_view(payload, size));
            } else {
                inMessage_ = true;
                message_.assign(payload, size);
            }
            return true;
        case closeFrame: {
            std::uint16_t code = 0;
            // A close body is empty or starts with a two-byte code; a single byte is neither.
            if (size == 1) {
                fail(protocolError);
                return false;
            }
            if (size >= 2) {
                code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                  static_cast<unsigned char>(payload[1]));
                if (!validCloseCode(code)) {
                    fail(protocolError);
                    return false;
                }
            }
            if (closeCode_ != 0) {
                // The answer to our own close: the handshake is complete.
                drop();
                return false;
            }
            // Answered with the same code, then the connection ends.
            closeCode_ = code != 0 ? code : std::uint16_t{normal};
            state_ = State::Closing;
            ignoreInput_ = true;
            dropWhenSent_ = true;
            closeBy_ = Clock::now() + closeHandshakeTime;
            // Covers a peer that does not read our answer, which would keep dropWhenSent_ from
            // taking effect.
            armTimer(closeBy_);
            if (code != 0)
                queueClose(code);
            else
                queueFrame(closeFrame, {});
            scheduleFlush();
            return false;
        }
        case ping:
            if (closeCode_ == 0) {
                queueFrame(pong, std::string_view(payload, size));
                scheduleFlush();
            }
            return true;
        default:  // pong: hearing it is all it is for
            return true;
    }
}

// A token bucket. Frames from one read share the time of that read, so only the first of them
// refills it: of 130 frames in one read on a full bucket, 120 pass and 10 are over the limit.
bool RoomConnection::allowFrame(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - frameRefilled_).count();
    frameRefilled_ = now;
    frameTokens_ = std::min(frameBurst, frameTokens_ + elapsed * framesPerSecond);
    if (frameTokens_ < 1) return false;
    frameTokens_ -= 1;
    return true;
}

void RoomConnection::deliver(std::string_view message) {
    if (state_ != State::Open) return;
    std::optional<platform::Value> value = platform::decodeValue(message);
    // The cast is sound because value is a local, non-const object; it lets the map be moved out
    // to the callback instead of copied.
    platform::ValueMap* map = value ? const_cast<platform::ValueMap*>(value->asMap()) : nullptr;
    if (!map || !map->stringAt("op")) {
        // Must come before close(), after which send() discards everything.
        send(messages::errorFrame(4000, "malformed frame"));
        close(badPayload);
        return;
    }
    if (allowFrame(lastHeard_)) {
        callbacks_->frame(*this, std::move(*map));
    } else if (callbacks_->overLimit) {
        callbacks_->overLimit(*this, *map);
    }
}

// ---- writing ----------------------------------------------------------------------------------

void RoomConnection::queueFrame(std::uint8_t opcode, std::string_view payload) {
    // Appends to next_ only, never to out_, which an asynchronous write may be reading. The caller
    // has to schedule the flush.
    frame::appendHeader(next_, opcode, payload.size());
    next_.append(payload.data(), payload.size());
    ++nextFrames_;
}

void RoomConnection::queueClose(std::uint16_t code) {
    // High byte first: 1009 becomes 3 and 241, as 3 * 256 + 241.
    const char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    queueFrame(closeFrame, std::string_view(body, 2));
}

void RoomConnection::send(std::string_view frame) {
    if (state_ == State::Closed || closeCode_ != 0) return;
    // Counts the frames being written as well as those waiting. The drop runs the closed callback
    // inside send(), so a caller must be ready to lose the connection here.
    if (outFrames_ + nextFrames_ >= maxQueuedFrames) {
        drop();
        return;
    }
    queueFrame(binary, frame);
    scheduleFlush();
}

void RoomConnection::scheduleFlush() {
    // An async write in flight picks up what queued meanwhile when it ends; a move or the end
    // of the upgrade flushes by itself.
    if (batched_ || writing_ || move_ || (state_ != State::Open && state_ != State::Closing))
        return;
    // At most one entry in the batch at a time. It counts as a pending operation, so a move waits
    // until flushBatched() has run.
    batched_ = true;
    ++pendingOps_;
    batch_->add(shared_from_this());
}

// Must run once for each time the connection was added to the batch, or the count goes wrong and a
// move starts too early or never.
void RoomConnection::flushBatched() {
    --pendingOps_;
    batched_ = false;
    if (move_) {
        opDone();
        return;
    }
    flush();
}

void RoomConnection::flush() {
    if (writing_ || move_ || (state_ != State::Open && state_ != State::Closing)) return;
    // next_ becomes the write buffer only when out_ is fully sent, which keeps frames whole and in
    // order. Swapping lets both strings reuse their memory.
    if (outSent_ == out_.size()) {
        out_.clear();
        outSent_ = 0;
        outFrames_ = 0;
        if (next_.empty()) return;
        out_.swap(next_);
        outFrames_ = nextFrames_;
        nextFrames_ = 0;
    }
    writeSome();
}

void RoomConnection::writeSome() {
    // Straight to the socket while it takes the bytes; only a full socket buffer waits for
    // the reactor.
    while (outSent_ < out_.size()) {
        boost::system::error_code ec;
        const std::size_t n =
            socket_.write_some(asio::buffer(out_.data() + outSent_, out_.size() - outSent_), ec);
        outSent_ += n;
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) {
            drop();
            return;
        }
        // Frames queued meanwhile go out in the same round rather than waiting for another flush.
        if (outSent_ == out_.size() && !next_.empty()) {
            out_.clear();
            outSent_ = 0;
            out_.swap(next_);
            outFrames_ = nextFrames_;
            nextFrames_ = 0;
        }
    }
    if (outSent_ == out_.size()) {
        out_.clear();
        outSent_ = 0;
        outFrames_ = 0;
        if (out_.capacity() > keepBufferUpTo) std::string().swap(out_);
        if (next_.capacity() > keepBufferUpTo) std::string().swap(next_);
        afterWritten();
        return;
    }
    // From here until the handler runs, out_ must stay as it is; writing_ makes flush() keep off
    // it.
    writing_ = true;
    ++pendingOps_;
    socket_.async_write_some(
        asio::buffer(out_.data() + outSent_, out_.size() - outSent_),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
            --self->pendingOps_;
            self->writing_ = false;
            // Counted before the move is looked at, so that the new thread goes on at the exact
            // byte, even in the middle of a frame.
            self->outSent_ += n;
            if (self->move_) {
                if (ec && ec != asio::error::operation_aborted) self->move_->failed = true;
                self->opDone();
                return;
            }
            if (self->state_ == State::Closed) return;
            if (ec) {
                self->drop();
                return;
            }
            self->flush();
        });
}

void RoomConnection::afterWritten() {
    // Reached with everything sent. After a plain close() neither flag is set, and the connection
    // waits for the peer's close frame or the deadline.
    if (closeCode_ == 0) return;
    if (dropWhenSent_) {
        drop();
        return;
    }
    if (ignoreInput_) {
        // We failed the connection: our close is out, and the peer sees the end of the stream
        // while whatever it still sends is read and thrown away, so that no reset overtakes
        // the close frame.
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
    }
}

// ---- closing ----------------------------------------------------------------------------------

void RoomConnection::close(std::uint16_t code) {
    if (closeCode_ != 0 || state_ == State::Closed) return;
    // Before the upgrade is done no close frame can be sent, so the connection is simply cut.
    if (state_ == State::Accepting) {
        drop();
        return;
    }
    closeCode_ = code;
    state_ = State::Closing;
    // Queued behind the frames already waiting, so those still reach the client first.
    queueClose(code);
    closeBy_ = Clock::now() + closeHandshakeTime;
    armTimer(closeBy_);
    scheduleFlush();
}

void RoomConnection::fail(std::uint16_t code) {
    // A close frame has already been queued and a second may not follow, so a further violation
    // ends the connection at once.
    if (closeCode_ != 0) {
        drop();
        return;
    }
    close(code);
    ignoreInput_ = true;
    inBegin_ = inEnd_ = 0;
}

void RoomConnection::armTimer(Clock::time_point at) {
    if (at == Clock::time_point{} || move_) return;
    // Setting a new time cancels the earlier wait, whose handler then only lowers the count. One
    // timer serves both deadlines: joinBy_ while Open, closeBy_ once Closing.
    timer_.expires_at(at);
    ++pendingOps_;
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        --self->pendingOps_;
        if (self->move_) {
            self->opDone();
            return;
        }
        if (ec || self->state_ == State::Closed) return;
        const auto now = Clock::now();
        if (self->state_ == State::Closing) {
            if (self->closeBy_ != Clock::time_point{} && now >= self->closeBy_) self->drop();
        } else if (self->joinBy_ != Clock::time_point{} && now >= self->joinBy_) {
            self->joinBy_ = {};
            // A connection that has a session, or whose join is still being worked on, outlives
            // the deadline.
            if (self->sessionId.empty() && !self->joining) self->close(policyError);
        }
    });
}

void RoomConnection::drop() {
    if (state_ == State::Closed) return;
    boost::system::error_code ignored;
    // Closing the inner socket makes the pending accept fail; its handler then finds the state
    // Closed and frees the handshake.
    if (handshake_) {
        handshake_->ws.next_layer().close(ignored);
    } else {
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }
    finish();
}

void RoomConnection::finish() {
    if (state_ == State::Closed) return;
    // Set before the callback, so that a drop() or close() made from within it does nothing and
    // closed runs only once.
    state_ = State::Closed;
    timer_.cancel();
    out_.clear();
    next_.clear();
    outSent_ = outFrames_ = nextFrames_ = 0;
    if (callbacks_->closed) callbacks_->closed(*this);
}

// ---- moving to another thread -----------------------------------------------------------------

void RoomConnection::migrate(asio::io_context& target, Callbacks& callbacks, WriteBatch& batch,
                             std::function<void(const std::shared_ptr<RoomConnection>&)> arrived) {
    // From here on the connection's handlers wind down instead of starting new work, and the last
    // one to finish carries out the move.
    move_ = std::make_unique<Move>();
    move_->target = &target;
    move_->callbacks = &callbacks;
    move_->batch = &batch;
    move_->arrived = std::move(arrived);
    move_->wasClosed = state_ == State::Closed;
    boost::system::error_code ignored;
    // A running upgrade is not cancelled, because it cannot be taken up again elsewhere; the move
    // waits for its end.
    if (!handshake_) socket_.cancel(ignored);
    timer_.cancel();
    // The move itself waits for a handler of its own, so that whatever handler of ours called
    // migrate() has unwound before the target thread may touch the connection.
    ++pendingOps_;
    asio::post(timer_.get_executor(), [self = shared_from_this()] {
        --self->pendingOps_;
        self->opDone();
    });
}

void RoomConnection::opDone() {
    if (pendingOps_ == 0) moveOn();
}

// Last step on the old thread. An asio socket belongs to its io_context, so the bare descriptor is
// released and wrapped anew on the target. The protocol is read first because assign() needs it.
void RoomConnection::moveOn() {
    boost::system::error_code ec;
    if (socket_.is_open()) {
        const auto local = socket_.local_endpoint(ec);
        if (!ec) move_->protocol = local.protocol();
        move_->fd = socket_.release(ec);
        if (ec) {
            move_->fd = -1;
            move_->failed = true;
            socket_.close(ec);
        }
    }
    // Once this is posted the target thread may be running arrive(), so nothing after it may touch
    // the connection.
    asio::post(*move_->target, [self = shared_from_this()] { self->arrive(); });
}

void RoomConnection::arrive() {
    Move& m = *move_;
    socket_ = tcp::socket(*m.target);
    timer_ = asio::steady_timer(*m.target);
    if (m.fd >= 0) {
        boost::system::error_code ec;
        socket_.assign(m.protocol, m.fd, ec);
        if (!ec) socket_.non_blocking(true, ec);
        if (ec) m.failed = true;
    }
    callbacks_ = m.callbacks;
    batch_ = m.batch;
    // Copied out because m refers into move_, which is reset before the call so that arrived may
    // itself start another move.
    auto arrived = std::move(m.arrived);
    const bool failed = m.failed;
    const bool wasClosed = m.wasClosed;
    move_.reset();
    auto self = shared_from_this();
    // The new owner learns of the connection before any frame or closed callback reaches it, which
    // is why a failed move is dropped only afterwards.
    arrived(self);
    if (move_ || wasClosed || state_ == State::Closed) return;
    if (failed) {
        drop();
        return;
    }
    if (state_ == State::Accepting) return;
    if (state_ == State::Closing)
        armTimer(closeBy_);
    else
        armTimer(joinBy_);
    // Takes up what the move interrupted: frames already received, then unsent output, then
    // reading.
    if (!held_ && !ignoreInput_) parse();
    flush();
    read();
}

}  // namespace server::online
