/*
 * Turns a response into the bytes of one HTTP reply: the string's old contents go, then status
 * line, header fields, an empty line and the body are appended in wire order.
 */
#include "server/http/reply_writer.h"

#include <ostream>

#include <boost/beast/http/status.hpp>
#include <charconv>

namespace server {

void writeReply(std::string& out, const HttpResponse& response, unsigned version, bool keepAlive) {
    const auto reason = boost::beast::http::obsolete_reason(
        static_cast<boost::beast::http::status>(response.status));
    // Room for any 64-bit number, which has at most 20 digits, so the to_chars results below are
    // used without checking for an error.
    char number[24];
    out.clear();
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out.append(number, std::to_chars(number, number + sizeof number, response.status).ptr);
    out += ' ';
    out.append(reason.data(), reason.size());
    out += "\r\nContent-Type: ";
    out += response.contentType;
    out += "\r\nCache-Control: ";
    out += response.cacheControl;
    out += "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (version == 10 && keepAlive) out += "Connection: keep-alive\r\n";
    if (version != 10 && !keepAlive) out += "Connection: close\r\n";
    out += "Content-Length: ";
    out.append(number, std::to_chars(number, number + sizeof number, response.body.size()).ptr);
    out += "\r\n\r\n";
    out += response.body;
}

}  // namespace server
