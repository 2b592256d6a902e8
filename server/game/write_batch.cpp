#include "server/game/write_batch.h"

#include <boost/asio/post.hpp>

#include "server/game/room_connection.h"

namespace server::online {

WriteBatch::WriteBatch(boost::asio::io_context& ioc, std::chrono::steady_clock::duration window)
    : ioc_(ioc), timer_(ioc), window_(window) {}

void WriteBatch::add(std::shared_ptr<RoomConnection> connection) {
    queued_.push_back(std::move(connection));
    if (armed_) return;
    armed_ = true;
    if (window_ <= std::chrono::steady_clock::duration::zero()) {
        boost::asio::post(ioc_, [this] { run(); });
        return;
    }
    timer_.expires_after(window_);
    timer_.async_wait([this](const boost::system::error_code&) { run(); });
}

void WriteBatch::run() {
    armed_ = false;
    // A flush may end a connection, whose owner may queue frames for others: those wait for
    // the next window.
    running_.swap(queued_);
    for (const auto& connection : running_)
        connection->flushBatched();
    running_.clear();
}

}  // namespace server::online
