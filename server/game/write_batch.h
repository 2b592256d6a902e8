#pragma once
// The connections of one game thread that have output queued, written together once the
// thread's current handlers have run. Under the game thread's loop (Shard::run) that is once a
// send window: a player's frames come from both sides of a battle and from its clock, those of
// one window leave in one write, and the thread's writes come in one run instead of one
// between every two reads.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

namespace server::online {

class RoomConnection;

class WriteBatch {
public:
    explicit WriteBatch(boost::asio::io_context& ioc);
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // The connection's flush runs once the thread's current handlers have run; call it once
    // until then, on the batch's thread.
    void add(std::shared_ptr<RoomConnection> connection);

private:
    void run();

    boost::asio::io_context& ioc_;
    std::vector<std::shared_ptr<RoomConnection>> queued_;
    std::vector<std::shared_ptr<RoomConnection>> running_;
    bool posted_ = false;
};

}  // namespace server::online
