#include "tools/loadgen/load_player.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <iostream>

#include "platform/room/value/value_codec.h"

namespace loadgen {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using platform::Value;
using platform::ValueList;
using platform::ValueMap;
using namespace std::chrono_literals;

namespace {
constexpr auto tapInterval = 125ms;  // eight taps a second
// An echo that has not come within this long is not waited for any more.
constexpr auto echoGiveUp = 2s;
}  // namespace

LoadPlayer::LoadPlayer(boost::asio::io_context& ioc, boost::asio::ip::tcp::endpoint server,
                       std::string host, std::string token, Totals& totals,
                       std::vector<double>& echoMs)
    : ws_(ioc),
      tapTimer_(ioc),
      server_(server),
      host_(std::move(host)),
      token_(std::move(token)),
      totals_(totals),
      echoMs_(echoMs) {}

void LoadPlayer::fail(const char* what) {
    if (stopped_) return;
    ++totals_.errors;
    static std::atomic<int> reported{0};
    if (reported++ < 10) std::cerr << "loadgen: " << what << "\n";
}

void LoadPlayer::start() {
    auto self = shared_from_this();
    beast::get_lowest_layer(ws_).expires_after(30s);
    beast::get_lowest_layer(ws_).async_connect(server_, [self](beast::error_code ec) {
        if (ec) return self->fail("connect failed");
        beast::get_lowest_layer(self->ws_).socket().set_option(
            boost::asio::ip::tcp::no_delay(true));
        self->ws_.async_handshake(self->host_, "/ws", [self](beast::error_code ec) {
            if (ec) return self->fail("WebSocket handshake failed");
            beast::get_lowest_layer(self->ws_).expires_never();
            websocket::stream_base::timeout t{};
            t.handshake_timeout = 10s;
            t.idle_timeout = 20s;
            t.keep_alive_pings = true;
            self->ws_.set_option(t);
            self->ws_.binary(true);
            self->send(ValueMap{{"op", "join"},
                                {"room", "mainRoom"},
                                {"options", ValueMap{{"token", self->token_}}}});
            self->read();
        });
    });
}

void LoadPlayer::stop() {
    stopped_ = true;
    tapTimer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void LoadPlayer::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            if (self->running_) --self->totals_.inBattle;
            self->running_ = false;
            return self->fail("connection lost");
        }
        std::optional<Value> v =
            platform::decodeValue(beast::buffers_to_string(self->buffer_.data()));
        self->buffer_.consume(self->buffer_.size());
        ++self->totals_.messages;
        if (v && v->asMap()) {
            self->onFrame(*v->asMap());
        } else {
            self->fail("a frame that is not a map");
        }
        self->read();
    });
}

void LoadPlayer::send(const Value& frame) {
    if (stopped_) return;
    outgoing_.push_back(platform::encodeValue(frame));
    ++totals_.messages;
    write();
}

void LoadPlayer::message(const ValueMap& m) {
    send(ValueMap{{"op", "msg"}, {"message", m}});
}

void LoadPlayer::write() {
    if (writing_ || outgoing_.empty()) return;
    writing_ = true;
    ws_.async_write(boost::asio::buffer(outgoing_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->writing_ = false;
                        if (ec) return self->fail("write failed");
                        self->outgoing_.pop_front();
                        self->write();
                    });
}

void LoadPlayer::onFrame(const ValueMap& frame) {
    const std::string* op = frame.stringAt("op");
    if (!op) return fail("a frame without op");
    if (*op == "joined") return search();
    if (*op == "error") return fail("room error");
    if (*op == "msg") {
        if (const ValueMap* m = frame.mapAt("message")) onMessage(*m);
    }
}

void LoadPlayer::search() {
    if (!totals_.searching || stopped_) return;
    message(ValueMap{{"type", "match_making"},
                     {"data", ValueMap{{"mode", static_cast<std::int32_t>(0)},
                                       {"boosters", ValueList{}},
                                       {"freeBoosters", ValueList{}},
                                       {"hardMode", false}}}});
}

void LoadPlayer::onMessage(const ValueMap& m) {
    const std::string* type = m.stringAt("type");
    const ValueMap* data = m.mapAt("data");
    if (!type) return;
    if (*type == "match_making") {
        if (m.boolAt("status") != true) return fail("search refused");
        if (!data || data->byteAt("founded") != std::uint8_t{1}) return;
        const ValueMap* me = data->mapAt("player");
        if (!me || !data->stringAt("battleId") || !me->stringAt("id"))
            return fail("found reply without ids");
        battleId_ = *data->stringAt("battleId");
        playerId_ = *me->stringAt("id");
        team_ = me->byteAt("myTeam").value_or(0);
        lastRope_ = 0;
        pendingTaps_.clear();
        message(ValueMap{{"type", "game_ready"}, {"data", ValueMap{{"battleId", battleId_}}}});
    } else if (*type == "game_ready") {
        if (running_) return;
        running_ = true;
        ++totals_.inBattle;
        scheduleTap();
    } else if (*type == "in_match") {
        std::optional<double> rope = data ? data->doubleAt("ropePosition") : std::nullopt;
        if (!rope) return fail("in_match without a double ropePosition");
        // Only this player's own taps move the rope towards it; the rival's move it away and
        // the clock's repeats leave it where it is.
        if (*rope > lastRope_ && !pendingTaps_.empty()) {
            const auto now = Clock::now();
            echoMs_.push_back(
                std::chrono::duration<double, std::milli>(now - pendingTaps_.front()).count());
            pendingTaps_.pop_front();
        }
        lastRope_ = *rope;
    } else if (*type == "match_finished") {
        if (running_) --totals_.inBattle;
        running_ = false;
        tapTimer_.cancel();
        if (team_ == 1) ++totals_.battles;
        search();
    }
}

void LoadPlayer::scheduleTap() {
    tapTimer_.expires_after(tapInterval);
    tapTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || !self->running_ || self->stopped_) return;
        const auto now = Clock::now();
        while (!self->pendingTaps_.empty() && now - self->pendingTaps_.front() > echoGiveUp)
            self->pendingTaps_.pop_front();
        self->pendingTaps_.push_back(now);
        self->message(ValueMap{
            {"type", "in_match"},
            {"data", ValueMap{{"battleId", self->battleId_}, {"playerId", self->playerId_}}}});
        self->scheduleTap();
    });
}

}  // namespace loadgen
