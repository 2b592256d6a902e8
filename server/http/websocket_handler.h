#pragma once
// The hook through which the game server takes over WebSocket upgrades on "/ws". The listener
// hands over the connected socket and the upgrade request untouched (no reply has been sent),
// so the handler can accept the upgrade with its own WebSocket stream on the same socket.
// Include this header only where a handler is written or registered: it pulls in Beast.

#include <functional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace server {

using WebSocketUpgrade = boost::beast::http::request<boost::beast::http::string_body>;
using WebSocketHandler = std::function<void(boost::asio::ip::tcp::socket, WebSocketUpgrade)>;

}  // namespace server
