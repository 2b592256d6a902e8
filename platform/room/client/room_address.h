// A parsed game server address: `ws://host[:port][/path]` or `wss://...`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct RoomAddress {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 literal
    std::string port;  // "80" / "443" when the address names none
    std::string path;  // "/ws" when the address names none
    // The Host header's value: the host, and the port when it is not the scheme's default.
    std::string hostHeader() const;
};

// Empty for anything but a well-formed ws: or wss: address (no user info, no fragment).
std::optional<RoomAddress> parseRoomAddress(std::string_view url);

// Longer redirect targets are refused: no server of ours names one of more than a few dozen.
constexpr std::size_t kMaxRedirectUrlBytes = 2048;

// Where a server's redirect from a connection to `from` leads, or empty with `why` saying why
// it is not followed. A path ("/ws/node-2") keeps the scheme, host and port; an absolute ws:
// or wss: address must name the same host (its port may differ), and a wss: connection is
// never sent on to ws:. Anything else could hand the player's token to another party or to
// the open network.
std::optional<RoomAddress> redirectTarget(const RoomAddress& from, std::string_view url,
                                          std::string* why);

}  // namespace platform
