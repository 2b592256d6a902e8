#pragma once
// One client's WebSocket on the game server: reads binary frames, decodes each into a room
// value, queues writes so that they leave in order, and enforces the protocol's transport
// rules (binary only, frame size, keep-alive, the first join's deadline). What a frame means is
// the owner's business; every callback runs on the connection's thread.
//
// After the upgrade the framing is our own, over the bare socket: a tap costs one read, a
// parse in place and, for what the game sends back, one write per run of the thread's
// WriteBatch however many frames it holds. Beast only answers the upgrade request.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/value/value.h"

namespace server::online {

class WriteBatch;

class RoomConnection : public std::enable_shared_from_this<RoomConnection> {
public:
    struct Callbacks {
        std::function<void(RoomConnection&, platform::ValueMap&&)> frame;
        // A well-formed frame beyond the frame rate, which is not handed to `frame`.
        std::function<void(RoomConnection&, const platform::ValueMap&)> overLimit;
        std::function<void(RoomConnection&)> closed;
    };

    // `batch` writes the connection's output; it belongs to the socket's thread.
    RoomConnection(boost::asio::ip::tcp::socket socket, Callbacks& callbacks, WriteBatch& batch,
                   std::uint64_t id);
    ~RoomConnection();

    void start(boost::beast::http::request<boost::beast::http::string_body> request,
               std::chrono::steady_clock::duration joinDeadline);
    // Queues one binary message; what is queued leaves in one write at the thread's next
    // WriteBatch run. The bytes are copied, so one encoded frame may go to many.
    void send(std::string_view frame);
    void send(const std::string& frame) { send(std::string_view(frame)); }
    void send(const char* frame) { send(std::string_view(frame)); }
    // Sends what is queued, then closes with the given code.
    void close(std::uint16_t code);
    // Drops the connection without a closing handshake.
    void drop();
    void cancelJoinDeadline();
    // Holds the frames that follow until resumeFrames(), so that a frame whose answer comes
    // later (a join waits for the store) is still answered before the frames sent after it.
    void holdFrames();
    void resumeFrames();
    // Keep-alive, called about once a second by the owner for every connection: a ping after
    // `pingAfter` without anything received, the connection dropped after `deadAfter`. One
    // sweep over all connections costs less than a timer per connection re-armed at every
    // read.
    void keepAlive(std::chrono::steady_clock::time_point now,
                   std::chrono::steady_clock::duration pingAfter,
                   std::chrono::steady_clock::duration deadAfter);

    // Moves the connection to `target`'s thread. Called on the current thread, which must not
    // touch the connection after the call. Output queued before the call is kept and sent
    // from the target; frames read and not yet handed over are handed over there; reading
    // pauses during the move. `arrived` runs on the target thread with the callbacks
    // switched to `callbacks` and the writes to `batch`; reading resumes after it returns (unless
    // held). A connection that fails or closes during the move still arrives, closed: its `closed`
    // callback (the new one) runs on the target after `arrived`. One already closed before the call
    // arrives closed too, without a second `closed`.
    void migrate(boost::asio::io_context& target, Callbacks& callbacks, WriteBatch& batch,
                 std::function<void(const std::shared_ptr<RoomConnection>&)> arrived);

    std::uint64_t id() const { return id_; }
    bool open() const { return state_ == State::Open; }

    // Game state bound to the connection.
    std::string sessionId;
    bool joining = false;
    std::chrono::steady_clock::time_point lastOverLimitNotice{};

private:
    friend class WriteBatch;
    enum class State { Accepting, Open, Closing, Closed };
    struct Handshake;
    struct Move;

    void opened();
    void read();
    void onRead(const boost::system::error_code& ec, std::size_t bytes);
    // Parses and hands over every complete frame in the input; false when the connection
    // ended or must stop reading.
    void parse();
    bool handleFrame(std::uint8_t opcode, bool fin, char* payload, std::size_t size);
    void deliver(std::string_view message);
    void queueFrame(std::uint8_t opcode, std::string_view payload);
    void queueClose(std::uint16_t code);
    // Closes because the peer broke the framing: nothing it sends afterwards is read.
    void fail(std::uint16_t code);
    void scheduleFlush();
    // The batch's run came.
    void flushBatched();
    void flush();
    void writeSome();
    void afterWritten();
    void armTimer(std::chrono::steady_clock::time_point at);
    void finish();
    bool allowFrame(std::chrono::steady_clock::time_point now);
    void opDone();
    void moveOn();
    void arrive();

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    std::unique_ptr<Handshake> handshake_;
    std::unique_ptr<Move> move_;

    // Input: bytes [inBegin_, inEnd_) of in_ are read and not yet parsed.
    std::vector<char> in_;
    std::size_t inBegin_ = 0;
    std::size_t inEnd_ = 0;
    // A fragmented message being joined, and its kind (binary or text) from its first frame.
    std::string message_;
    bool inMessage_ = false;

    // Output: out_ is being written (from outSent_ on), next_ gathers what is queued meanwhile.
    std::string out_;
    std::size_t outSent_ = 0;
    std::string next_;
    std::size_t outFrames_ = 0;
    std::size_t nextFrames_ = 0;

    bool reading_ = false;
    bool writing_ = false;
    bool batched_ = false;
    bool parsing_ = false;
    bool held_ = false;
    bool resumePosted_ = false;
    // After a framing error or a close from the peer: input is ignored.
    bool ignoreInput_ = false;
    // The connection ends once what is queued has left.
    bool dropWhenSent_ = false;
    bool pinging_ = false;
    // Handlers of this connection that are still to run on its current thread.
    int pendingOps_ = 0;
    std::uint16_t closeCode_ = 0;
    State state_ = State::Accepting;
    Callbacks* callbacks_;
    WriteBatch* batch_;
    std::uint64_t id_;
    double frameTokens_;
    std::chrono::steady_clock::time_point frameRefilled_;
    std::chrono::steady_clock::time_point lastHeard_;
    std::chrono::steady_clock::time_point joinBy_{};
    std::chrono::steady_clock::time_point closeBy_{};
};

}  // namespace server::online
