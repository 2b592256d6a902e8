// A parsed game server address: `ws://host[:port][/path]` or `wss://...`.
#pragma once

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

}  // namespace platform
