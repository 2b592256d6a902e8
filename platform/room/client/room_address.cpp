/*
 * Splits a ws: or wss: address into its parts and decides whether a server's redirect may be
 * followed. parseRoomAddress fills in scheme, host, port and path, with defaults for a missing
 * port or path. redirectTarget sends an absolute address through the same parser and compares the
 * result with the current address, while a bare path just replaces the path in a copy of it.
 * hostHeader puts host and port back together for the request.
 */
#include "platform/room/client/room_address.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string RoomAddress::hostHeader() const {
    // parseRoomAddress cuts an unbracketed host at its first colon, so a colon left in host means
    // an IPv6 literal that needs its brackets back. Host "::1" with port "8080" gives
    // "[::1]:8080".
    const bool v6 = host.find(':') != std::string::npos;
    std::string out = v6 ? "[" + host + "]" : host;
    if (port != (tls ? "443" : "80")) out += ":" + port;
    return out;
}

std::optional<RoomAddress> parseRoomAddress(std::string_view url) {
    RoomAddress a;
    if (url.starts_with("wss://")) {
        a.tls = true;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    // Without a slash, authority is the whole rest of the address. A query after the slash stays
    // in the path: "/a?b=1" is kept whole.
    a.path = slash == std::string_view::npos ? "/ws" : std::string(url.substr(slash));
    if (a.path.find('#') != std::string::npos) return std::nullopt;
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        // A bracket that closes at index 1 is "[]", an empty host.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        a.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        // IPv6 without brackets is refused: "::1" leaves an empty host, and "fe80::1" leaves ":1"
        // as the port, which fails the digit check.
        const std::size_t colon = authority.find(':');
        a.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        }
        if (a.host.empty()) return std::nullopt;
    }
    if (!port.empty()) {
        // The length limit keeps std::stoi from overflowing: the largest value it can see is
        // 99999, which the range check then refuses.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        const int n = std::stoi(std::string(port));
        if (n < 1 || n > 65535) return std::nullopt;
        a.port = std::string(port);
    } else {
        a.port = a.tls ? "443" : "80";
    }
    return a;
}

namespace {

// Host names do not depend on case, so redirectTarget compares them in this form.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A path goes into the upgrade request's first line as it is: no spaces, no control
// characters, no fragment, and not "//", which a browser would read as another host.
bool isPlainPath(std::string_view path) {
    if (!path.starts_with('/') || path.starts_with("//")) return false;
    return std::none_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '#';
    });
}

}  // namespace

std::optional<RoomAddress> redirectTarget(const RoomAddress& from, std::string_view url,
                                          std::string* why) {
    const auto refuse = [why](const char* reason) -> std::optional<RoomAddress> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (url.empty()) return refuse("an empty address");
    if (url.size() > kMaxRedirectUrlBytes) return refuse("an address too long");
    if (url.starts_with('/')) {
        if (!isPlainPath(url)) return refuse("not a plain path");
        RoomAddress to = from;
        to.path = std::string(url);
        return to;
    }
    auto to = parseRoomAddress(url);
    // The parser checks the path only for '#', so spaces, control characters and a leading "//" in
    // an absolute address are caught by isPlainPath here.
    if (!to || !isPlainPath(to->path)) return refuse("neither a path nor a ws: or wss: address");
    if (lowered(to->host) != lowered(from.host)) return refuse("another host");
    if (from.tls && !to->tls) return refuse("from wss: to ws:");
    return to;
}

}  // namespace platform
