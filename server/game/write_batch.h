#pragma once
// The connections of one game thread that have output queued, written together once a short
// window after the first of them queued something. A player's frames come from both sides of
// a battle and from its clock; within the window those for one connection leave in one write,
// and the thread's writes come in one run instead of one between every two reads. The window
// is the longest a frame waits for its write; 0 writes once the thread's current handlers have
// run.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <vector>

namespace server::online {

class RoomConnection;

class WriteBatch {
public:
    WriteBatch(boost::asio::io_context& ioc, std::chrono::steady_clock::duration window);
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // The connection's flush runs once the window ends; call it once until then, on the
    // batch's thread.
    void add(std::shared_ptr<RoomConnection> connection);

private:
    void run();

    boost::asio::io_context& ioc_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::duration window_;
    std::vector<std::shared_ptr<RoomConnection>> queued_;
    std::vector<std::shared_ptr<RoomConnection>> running_;
    bool armed_ = false;
};

}  // namespace server::online
