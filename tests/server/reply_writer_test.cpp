// The listener's own reply writer against the bytes Beast wrote for the same reply, which
// clients and the peers' byte-for-byte comparisons were built against.

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>
#include <sstream>
#include <string>

#include "server/http/reply_writer.h"

namespace server {
namespace {

// Builds the expected bytes by letting Beast serialize an equivalent response. Fields come out in
// the order they are set, so moving these calls changes the reference text that writeReply has to
// match.
std::string beastBytes(const HttpResponse& response, unsigned version, bool keepAlive) {
    namespace http = boost::beast::http;
    http::response<http::string_body> res(static_cast<http::status>(response.status), version);
    res.set(http::field::content_type, response.contentType);
    res.set(http::field::cache_control, "no-store");
    // Adds a Connection field only where the choice differs from the version's default: close for
    // HTTP/1.1, keep-alive for HTTP/1.0.
    res.keep_alive(keepAlive);
    res.body() = response.body;
    // Derives Content-Length from the body, so it has to follow the assignment above.
    res.prepare_payload();
    std::ostringstream out;
    out << res;
    return out.str();
}

TEST(ReplyWriter, WritesTheSameBytesAsBeast) {
    struct Case {
        int status;
        const char* contentType;
        std::string body;
    };
    // Includes an empty body, which still needs a length of 0, and one of 70000 bytes.
    const Case cases[] = {
        {200, "application/json", R"({"status":200,"message":"","player":{}})"},
        {404, "text/plain; charset=utf-8", "Not found"},
        {413, "text/plain; charset=utf-8", "Request body too large"},
        {500, "text/plain; charset=utf-8", "Internal server error"},
        {200, "text/html; charset=utf-8", ""},
        {200, "application/json", std::string(70000, 'x')},
    };
    // One string serves every call and starts dirty, so a writer that appends instead of replacing
    // fails on the first comparison.
    std::string out = "left over from the last reply";
    for (const Case& c : cases) {
        HttpResponse response;
        response.status = c.status;
        response.contentType = c.contentType;
        response.body = c.body;
        // Beast encodes the version as major times ten plus minor, so 11 is HTTP/1.1.
        for (unsigned version : {10u, 11u}) {
            for (bool keepAlive : {true, false}) {
                writeReply(out, response, version, keepAlive);
                EXPECT_EQ(out, beastBytes(response, version, keepAlive))
                    << c.status << " HTTP/" << version << " keep-alive " << keepAlive;
            }
        }
    }
}

}  // namespace
}  // namespace server
