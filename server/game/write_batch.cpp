#include "server/game/write_batch.h"

#include <boost/asio/post.hpp>

#include "server/game/room_connection.h"

namespace server::online {

WriteBatch::WriteBatch(boost::asio::io_context& ioc) : ioc_(ioc) {}

void WriteBatch::add(std::shared_ptr<RoomConnection> connection) {
    queued_.push_back(std::move(connection));
    if (posted_) return;
    posted_ = true;
    boost::asio::post(ioc_, [this] { run(); });
}

void WriteBatch::run() {
    posted_ = false;
    // A flush may end a connection, whose owner may queue frames for others: those go in the
    // next run.
    running_.swap(queued_);
    for (const auto& connection : running_)
        connection->flushBatched();
    running_.clear();
}

}  // namespace server::online
