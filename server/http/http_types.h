#pragma once
// The plain request and reply that route handlers see: no Beast types, so that handlers and
// their tests compile without the networking headers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
    std::string method;                 // "GET", "POST", ...
    std::string path;                   // the target up to "?", still percent-encoded
    std::string query;                  // after "?", without it; may be empty
    std::vector<std::string> segments;  // the path split at "/", each segment decoded
    std::string body;
    std::string authorization;  // the "Authorization" header as sent
    std::string contentType;
    // The client's IP address as text ("127.0.0.1", "::1"): the peer of the connection, or,
    // when that is a trusted proxy (HttpServer::Options), the address it names in X-Real-IP.
    std::string remoteAddress;
    std::string idempotencyKey;  // the "Idempotency-Key" header of a paying request, if sent
    std::string acceptEncoding;  // the "Accept-Encoding" header as sent
    std::string ifNoneMatch;     // the "If-None-Match" header as sent

    // A query parameter, form-decoded ("+" is a space); empty when absent.
    std::string queryValue(std::string_view key) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // The envelope's status of an API reply, shown in the request log next to the HTTP status.
    int apiStatus = 0;
    // API replies and pages are never kept; the game's files are, until they change.
    std::string cacheControl = "no-store";
    // Further header lines (ETag, Content-Encoding, Location, the pages' protections), written
    // as they are; names and values are the server's own.
    std::vector<std::pair<std::string, std::string>> headers;
};

// Percent-decoding of one path segment ("+" stays "+"); a bad escape stays as sent.
std::string decodePathSegment(std::string_view text);
// Decoding of application/x-www-form-urlencoded text and query values ("+" is a space).
std::string decodeFormValue(std::string_view text);
// The value of `key` in "a=1&b=2" form text, decoded; empty when absent.
std::string formValue(std::string_view form, std::string_view key);

}  // namespace server
