/*
 * Turns a client's address into the text that identifies it to the rate counters, parsing it as
 * IPv6 first and passing on whatever does not parse.
 */
#include "server/service/rate_counter.h"

#include <arpa/inet.h>

namespace server {

std::string clientKeyOf(std::string_view address) {
    const std::string text(address);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            char v4[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4)) return v4;
        }
        // The explicit length of 8 keeps zero bytes in the prefix; the key is raw bytes, not
        // printable text.
        return std::string("v6/64:") + std::string(reinterpret_cast<const char*>(v6.s6_addr), 8);
    }
    return text;
}

}  // namespace server
