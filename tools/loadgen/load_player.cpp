/*
 * Drives simulated players through connect, WebSocket upgrade, join, search and battle, all by
 * asynchronous handlers on the lane's context. Bytes go from read() through takeHandshake() or
 * takeFrames() to onMessage(), onFrame() and onRoomMessage(), whose replies are framed into
 * pending_ and sent by flush(). Taps come from the other side: the lane's wheel calls tapDue(),
 * which appends a ready-made frame to the same pending_. Nothing here is locked, so a player's
 * methods must run on the thread that runs its lane. A redirect keeps the player and its battle
 * state but replaces the connection, and connection_ tells old handlers from current ones.
 */
#include "tools/loadgen/load_player.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <iostream>
#include <random>
#include <utility>

#include "platform/room/client/room_address.h"
#include "platform/room/value/value_codec.h"
#include "platform/room/websocket_frame/websocket_frame.h"

namespace loadgen {

namespace asio = boost::asio;
using asio::ip::tcp;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;
using namespace std::chrono_literals;
namespace frame = platform::websocket;
using frame::binary;
using frame::closeFrame;
using frame::continuation;
using frame::ping;
using frame::pong;
using frame::text;

namespace {
constexpr auto tapInterval = 125ms;  // eight taps a second
// An echo that has not come within this long is not waited for any more.
constexpr auto echoGiveUp = 2s;
// These four limits are looked at in keepAlive(), which runs about once a second, so each takes
// effect up to a second late.
constexpr auto connectGiveUp = 30s;
constexpr auto handshakeGiveUp = 10s;
constexpr auto pingAfter = 10s;
constexpr auto deadAfter = 20s;
// Checked against the length a frame header announces, before in_ is grown to hold that frame.
constexpr std::size_t maxMessage = 1 << 20;
constexpr int maxRedirectsInARow = 3;

}  // namespace

// 25 slots of 5 ms make 125 ms. The numbers are repeated from the header because Lane's constants
// are private; change both together, or an entry met once a turn would tap at another rate than
// tapInterval.
static_assert(std::chrono::milliseconds(tapInterval).count() == 25 * 5,
              "the tap wheel turns once a tap interval");

Lane::Lane() : ioc_(1), timer_(ioc_) {}

// The lane's shared ownership is what keeps the raw LoadPlayer pointers in the wheel valid until
// the lane itself goes.
void Lane::add(std::shared_ptr<LoadPlayer> player) {
    players_.push_back(std::move(player));
}

void Lane::startClock() {
    next_ = Clock::now() + slotLength;
    timer_.expires_at(next_);
    timer_.async_wait([this](boost::system::error_code ec) {
        if (!ec) tick();
    });
}

// Between ticks slot_ is the slot to be served next. With slot_ 3 the entry goes to (3 + 24) % 25
// = 2, served 24 slots or 120 ms after slot 3, which itself is up to 5 ms away.
void Lane::tapEvery(LoadPlayer* player, std::uint32_t serial) {
    // The slot just before the next one comes round last: the first tap is one interval away.
    wheel_[(slot_ + slots - 1) % slots].push_back({player, serial});
}

void Lane::tick() {
    const auto now = Clock::now();
    // Measured once per wake-up and before catching up, so one long stall leaves one large sample,
    // not one for each slot missed.
    clockLateMicros.push_back(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - next_).count()));
    // A late thread catches up slot by slot, so that the tap rate holds.
    while (next_ <= now) {
        auto& due = wheel_[slot_];
        // Compacts the slot in place: entries whose tapDue() says no are overwritten by later ones
        // and cut off by the resize. tapDue() must not add to the wheel, since that could move the
        // vector being walked.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < due.size(); ++i) {
            if (due[i].player->tapDue(due[i].serial)) due[kept++] = due[i];
        }
        due.resize(kept);
        slot_ = (slot_ + 1) % slots;
        next_ += slotLength;
        // 200 slots of 5 ms are one second, the period keepAlive() is written for.
        if (++ticks_ % 200 == 0) {
            for (auto& p : players_)
                p->keepAlive(now);
        }
    }
    // An absolute time taken from next_ rather than from now, so the handler's own delay does not
    // add up from turn to turn.
    timer_.expires_at(next_);
    timer_.async_wait([this](boost::system::error_code ec) {
        if (!ec) tick();
    });
}

void Lane::finish() {
    timer_.cancel();
    for (auto& p : players_)
        p->finish();
}

LoadPlayer::LoadPlayer(Lane& lane, tcp::endpoint server, asio::ip::address source, std::string host,
                       std::string token, Totals& totals)
    : lane_(lane),
      totals_(totals),
      socket_(lane.context()),
      server_(server),
      source_(source),
      host_(std::move(host)),
      token_(std::move(token)),
      in_(4096) {
    // One mask serves the player for its whole life, which lets tapFrame_ be masked once and sent
    // again and again.
    thread_local std::minstd_rand rng(std::random_device{}());
    for (auto& b : mask_)
        b = static_cast<std::uint8_t>(rng());
}

// The first failure is the one counted: it stops the player, and the handlers that then end with
// errors find stopped_ set. The cap of ten printed messages is shared by all players of the
// process, hence the atomic.
void LoadPlayer::fail(const char* what) {
    if (stopped_) return;
    failed_ = true;
    ++totals_.errors;
    static std::atomic<int> reported{0};
    if (reported++ < 10) std::cerr << "loadgen: " << what << "\n";
    stop();
}

void LoadPlayer::start() {
    connect();
}

// Used for the first connection and again after each redirect, so it resets what belongs to a
// single connection. started_ also tells keepAlive() that the player has begun.
void LoadPlayer::connect() {
    started_ = Clock::now();
    connected_ = false;
    upgraded_ = false;
    boost::system::error_code ec;
    socket_.open(server_.protocol(), ec);
    if (!ec && !source_.is_unspecified()) {
        // The port is then chosen at connect, per destination, so that each source address
        // has the whole ephemeral range towards the server.
        int one = 1;
        ::setsockopt(socket_.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one,
                     sizeof one);
        socket_.bind(tcp::endpoint(source_, 0), ec);
    }
    if (ec) return fail("no socket for a player");
    // The captured self keeps the player alive until the handler has run; the captured number lets
    // it notice that reconnect() has moved on.
    socket_.async_connect(server_, [self = shared_from_this(),
                                    connection = connection_](boost::system::error_code ec) {
        if (self->stopped_ || connection != self->connection_) return;
        if (ec) return self->fail("connect failed");
        self->connected_ = true;
        self->connectedAt_ = Clock::now();
        boost::system::error_code ignored;
        // Without this, Nagle's algorithm could hold a small tap frame back until earlier data is
        // acknowledged, and the echo times would include that wait.
        self->socket_.set_option(tcp::no_delay(true), ignored);
        self->upgrade();
    });
}

void LoadPlayer::finish() {
    // A player that had no failure of its own yet never got in is one all the same.
    if (!joined_ && !failed_) fail("a player never reached the room");
    stop();
}

// May be called twice, as finish() does after a fail(): running_ is cleared at once, so inBattle
// goes down by one at most. Closing the socket ends the pending operations, whose handlers then
// see stopped_.
void LoadPlayer::stop() {
    if (running_) --totals_.inBattle;
    running_ = false;
    stopped_ = true;
    boost::system::error_code ignored;
    socket_.close(ignored);
}

void LoadPlayer::upgrade() {
    writing_ = "GET " + path_ + " HTTP/1.1\r\nHost: " + host_ +
               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // The server's answer can be handled before this write's handler has run. The join then stays
    // in pending_, and the flush() in the handler sends it.
    inFlight_ = true;
    asio::async_write(socket_, asio::buffer(writing_),
                      [self = shared_from_this(), connection = connection_](
                          boost::system::error_code ec, std::size_t) {
                          if (connection != self->connection_) return;
                          self->inFlight_ = false;
                          self->writing_.clear();
                          if (ec) return self->fail("WebSocket handshake failed");
                          self->flush();
                      });
    read();
}

void LoadPlayer::read() {
    // A full buffer would make a zero-length read, so it doubles first: 4096 bytes become 8192.
    if (inUsed_ == in_.size()) in_.resize(2 * in_.size());
    socket_.async_read_some(asio::buffer(in_.data() + inUsed_, in_.size() - inUsed_),
                            [self = shared_from_this(), connection = connection_](
                                boost::system::error_code ec, std::size_t n) {
                                if (self->stopped_ || connection != self->connection_) return;
                                if (ec) return self->fail("connection lost");
                                self->inUsed_ += n;
                                const auto now = Clock::now();
                                // Whatever arrives counts as a sign of life, not just a pong, and
                                // allows a new ping after the next silence.
                                self->lastHeard_ = now;
                                self->pinged_ = false;
                                // An unfinished handshake returns true with upgraded_ still false,
                                // so the frame step is skipped and reading goes on. Once it is
                                // finished, frames that came in the same read are taken right
                                // away.
                                if (!self->upgraded_ && !self->takeHandshake()) return;
                                if (self->upgraded_ && !self->takeFrames(now)) return;
                                // Left until takeFrames() has returned, because reconnect()
                                // empties the buffers that parsing works on. It starts its own
                                // read later, so this chain ends here.
                                if (self->redirectRead_) return self->reconnect();
                                if (!self->stopped_) self->read();
                            });
}

bool LoadPlayer::takeHandshake() {
    const std::string_view got(in_.data(), inUsed_);
    const std::size_t end = got.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        if (inUsed_ > 16384) fail("WebSocket handshake failed");
        return !stopped_;
    }
    if (!got.starts_with("HTTP/1.1 101")) {
        fail("WebSocket handshake refused");
        return false;
    }
    upgraded_ = true;
    // Keeps what followed the blank line. With 139 bytes read and the blank line's four starting
    // at 125, the header takes 129 and the 10 left move to the front. The view `got` no longer
    // shows the reply after this.
    inUsed_ -= end + 4;
    std::memmove(in_.data(), in_.data() + end + 4, inUsed_);
    if (!stopped_) {
        queueFrame(
            binary,
            platform::encodeValue(ValueMap{
                {"op", "join"}, {"room", "mainRoom"}, {"options", ValueMap{{"token", token_}}}}),
            pending_);
        ++lane_.messages;
        flush();
    }
    return !stopped_;
}

// Handles every complete frame in in_ and leaves a partial one at the front for the next read.
// Returns false once the player has stopped; a redirect returns true, so that read() can go on to
// reconnect().
bool LoadPlayer::takeFrames(Clock::time_point now) {
    std::size_t pos = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in_.data());
    // Nothing after a redirect is read: what follows is the old server's close.
    while (!stopped_ && !redirectRead_ && inUsed_ - pos >= 2) {
        const std::uint8_t b0 = bytes[pos], b1 = bytes[pos + 1];
        // RFC 6455 has only the client mask its frames.
        if (b1 & 0x80) {
            fail("a masked frame from the server");
            return false;
        }
        const std::optional<frame::PayloadLength> read =
            frame::readPayloadLength(bytes + pos, inUsed_ - pos);
        if (!read) break;
        const std::size_t header = read->headerBytes;
        const std::uint64_t length = read->value;
        // Comes before the sum and the resize below, so that a huge announced length can neither
        // overflow the one nor drive the other.
        if (length > maxMessage) {
            fail("an oversized frame");
            return false;
        }
        if (inUsed_ - pos < header + length) {
            // A 70000-byte payload has a 10-byte header, so the buffer grows to 70010 at once
            // instead of by doubling. The resize may move the storage and leave `bytes` and
            // `payload` dangling, so the loop has to end here.
            if (header + length > in_.size()) in_.resize(header + length);
            break;
        }
        const std::string_view payload(in_.data() + pos + header, length);
        const bool last = b0 & 0x80;
        switch (b0 & 0x0f) {
            case binary:
            case text:
                if (last) {
                    onMessage(payload, now);
                } else {
                    fragments_.assign(payload);
                }
                break;
            case continuation:
                fragments_.append(payload);
                if (last) {
                    const std::string whole = std::move(fragments_);
                    fragments_.clear();
                    onMessage(whole, now);
                }
                break;
            case closeFrame:
                fail("connection closed by the server");
                return false;
            case ping:
                // The pong carries the ping's payload back. queueFrame() copies it, so the later
                // move of in_ does no harm.
                queueFrame(pong, payload, pending_);
                flush();
                break;
            default:
                break;
        }
        pos += header + length;
    }
    if (stopped_) return false;
    // What is left in the buffer needs no moving up, as reconnect() drops it.
    if (redirectRead_) return true;
    inUsed_ -= pos;
    if (pos > 0 && inUsed_ > 0) std::memmove(in_.data(), in_.data() + pos, inUsed_);
    return true;
}

void LoadPlayer::onMessage(std::string_view bytes, Clock::time_point now) {
    ++lane_.messages;
    std::optional<Value> v = platform::decodeValue(bytes);
    if (!v || !v->asMap()) return fail("a frame that is not a map");
    onFrame(*v->asMap(), now);
}

// Appends one masked frame to `out`, which may already hold others. The mask index starts from 0
// at each payload, wherever in `out` that lies, and `payload` must not point into `out`, which can
// reallocate.
void LoadPlayer::queueFrame(std::uint8_t opcode, std::string_view payload, std::string& out) const {
    frame::appendHeader(out, opcode, payload.size(), mask_.data());
    const std::size_t at = out.size();
    out.append(payload);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out[at + i] = static_cast<char>(out[at + i] ^ mask_[i % 4]);
}

void LoadPlayer::message(const ValueMap& m) {
    if (stopped_) return;
    queueFrame(binary, platform::encodeValue(ValueMap{{"op", "msg"}, {"message", m}}), pending_);
    ++lane_.messages;
    flush();
}

// Frames queued while a write is in flight go out together in the next one.
void LoadPlayer::flush() {
    // One write at a time: two overlapping async_write calls on a socket could mix their bytes.
    // After a redirect nothing more goes to the old server, and reconnect() drops what is queued.
    if (inFlight_ || pending_.empty() || stopped_ || redirectRead_) return;
    // writing_ must stay untouched until the handler runs, since asio does not copy it. Swapping
    // lets both strings keep their capacity from write to write.
    writing_.swap(pending_);
    pending_.clear();
    inFlight_ = true;
    asio::async_write(socket_, asio::buffer(writing_),
                      [self = shared_from_this(), connection = connection_](
                          boost::system::error_code ec, std::size_t) {
                          if (connection != self->connection_) return;
                          self->inFlight_ = false;
                          if (ec) return self->fail("write failed");
                          self->writing_.clear();
                          self->flush();
                      });
}

void LoadPlayer::keepAlive(Clock::time_point now) {
    if (stopped_) return;
    if (started_ == Clock::time_point{}) return;  // not started yet
    if (!upgraded_) {
        if (!connected_ && now - started_ > connectGiveUp) return fail("connect failed");
        if (connected_ && now - connectedAt_ > handshakeGiveUp) fail("WebSocket handshake failed");
        return;
    }
    if (now - lastHeard_ >= deadAfter) return fail("no frame from the server for 20 s");
    // One ping per silence: it goes out at the first check after 10 s, and if nothing at all comes
    // back the check at 20 s gives up.
    if (now - lastHeard_ >= pingAfter && !pinged_) {
        pinged_ = true;
        queueFrame(ping, {}, pending_);
        flush();
    }
}

void LoadPlayer::onFrame(const ValueMap& frame, Clock::time_point now) {
    const std::string* op = frame.stringAt("op");
    if (!op) return fail("a frame without op");
    if (*op == "joined") {
        redirectsInARow_ = 0;
        // A search (or a battle) moved with the player: the servers carried it over.
        const bool carriedOver = std::exchange(moving_, false) && joined_;
        if (!joined_) ++totals_.joined;
        joined_ = true;
        if (!carriedOver) search();
        return;
    }
    if (*op == "redirect") return redirect(frame);
    if (*op == "error") return fail("room error");
    if (*op == "msg") {
        if (const ValueMap* m = frame.mapAt("message")) onRoomMessage(*m, now);
    }
}

// Only records the new target; the connection is left later, from read(), because this runs inside
// the parsing loop.
void LoadPlayer::redirect(const ValueMap& frame) {
    const std::string* url = frame.stringAt("url");
    if (!url) return fail("a redirect without a url");
    const platform::RoomAddress here{false, host_, std::to_string(server_.port()), path_};
    std::string why;
    const auto there = platform::redirectTarget(here, *url, &why);
    if (!there) return fail("a redirect elsewhere");
    if (there->tls) return fail("a redirect to wss:, which loadgen does not speak");
    // Counted since the last join: three redirects are followed, the fourth without a join between
    // fails.
    if (++redirectsInARow_ > maxRedirectsInARow) return fail("a redirect loop");
    // The same host, so the same address: only the port and the path may change.
    server_.port(static_cast<unsigned short>(std::stoi(there->port)));
    path_ = there->path;
    redirectRead_ = true;
    ++totals_.redirects;
}

// Leaves the connection that sent the redirect and opens one where it points.
void LoadPlayer::reconnect() {
    // Raised before anything else, so that handlers still to come from the old socket return
    // before they touch the state reset below. battleId_, running_, tapFrame_ and the wheel entry
    // stay, so that a battle goes on after the join.
    ++connection_;
    boost::system::error_code ignored;
    socket_.close(ignored);
    redirectRead_ = false;
    moving_ = true;
    inUsed_ = 0;
    fragments_.clear();
    pending_.clear();
    writing_.clear();
    inFlight_ = false;
    pinged_ = false;
    connect();
}

void LoadPlayer::search() {
    if (!totals_.searching || stopped_) return;
    message(ValueMap{{"type", "match_making"},
                     {"data", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                       {"boosters", ValueList{}},
                                       {"freeBoosters", ValueList{}},
                                       {"hardMode", false}}}});
}

void LoadPlayer::onRoomMessage(const ValueMap& m, Clock::time_point now) {
    const std::string* type = m.stringAt("type");
    const ValueMap* data = m.mapAt("data");
    if (!type) return;
    if (*type == "match_making") {
        if (m.boolAt("status") != true) return fail("search refused");
        // No opponent yet: the search stays open and a later reply brings the battle.
        if (!data || data->byteAt("founded") != std::uint8_t{1}) return;
        const ValueMap* me = data->mapAt("player");
        if (!me || !data->stringAt("battleId") || !me->stringAt("id"))
            return fail("found reply without ids");
        battleId_ = *data->stringAt("battleId");
        playerId_ = *me->stringAt("id");
        team_ = me->byteAt("myTeam").value_or(0);
        // The rope and the taps of the battle before would otherwise be matched against the new
        // one's echoes.
        lastRope_ = 0;
        pendingTaps_.clear();
        message(ValueMap{{"type", "game_ready"}, {"data", ValueMap{{"battleId", battleId_}}}});
    } else if (*type == "game_ready") {
        // A repeated game_ready would count the player twice in inBattle and put a second entry in
        // the wheel.
        if (running_) return;
        running_ = true;
        ++totals_.inBattle;
        tapFrame_.clear();
        // The ids are all a tap carries, so one frame serves the whole battle and a tap costs just
        // an append.
        queueFrame(
            binary,
            platform::encodeValue(ValueMap{
                {"op", "msg"},
                {"message",
                 ValueMap{{"type", "in_match"},
                          {"data", ValueMap{{"battleId", battleId_}, {"playerId", playerId_}}}}}}),
            tapFrame_);
        // The new serial retires an entry of the last battle that is still in the wheel, when the
        // next one starts within a turn; tapDue() then refuses the old number.
        lane_.tapEvery(this, ++serial_);
    } else if (*type == "in_match") {
        std::optional<double> rope = data ? data->doubleAt("ropePosition") : std::nullopt;
        if (!rope) return fail("in_match without a double ropePosition");
        // Only this player's own taps move the rope towards it; the rival's move it away and
        // the clock's repeats leave it where it is.
        if (*rope > lastRope_ && !pendingTaps_.empty()) {
            const auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(now - pendingTaps_.front());
            lane_.echoMicros.push_back(static_cast<std::uint32_t>(micros.count()));
            pendingTaps_.pop_front();
        }
        lastRope_ = *rope;
    } else if (*type == "match_finished") {
        // A battle can finish before this player saw its game_ready, and then it was not counted
        // in.
        if (running_) --totals_.inBattle;
        running_ = false;
        // Both players of a pair are told of the end; counting on one team's side makes it one
        // battle.
        if (team_ == 1) ++totals_.battles;
        search();
    }
}

// False takes the entry out of the wheel for good; true keeps it for the next turn, even when no
// tap was sent because the player is between servers.
bool LoadPlayer::tapDue(std::uint32_t serial) {
    if (!running_ || stopped_ || serial != serial_) return false;
    if (moving_ || redirectRead_) return true;  // taps resume once joined there
    const auto now = Clock::now();
    // A tap whose echo was lost would otherwise stay at the front and make each later echo look
    // one tap older.
    while (!pendingTaps_.empty() && now - pendingTaps_.front() > echoGiveUp)
        pendingTaps_.pop_front();
    // Stamped when queued, so time spent waiting behind a write in flight is part of the echo.
    pendingTaps_.push_back(now);
    pending_ += tapFrame_;
    ++lane_.messages;
    flush();
    return true;
}

}  // namespace loadgen
