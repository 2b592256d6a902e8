#pragma once
// An HTTP/1.1 reply as bytes, written into a buffer the connection keeps from one request to
// the next. The head has the same fields in the same order as the listener always sent:
// Content-Type, Cache-Control: no-store, the response's own header fields, Connection when it
// differs from the version's default, Content-Length.

#include <string>

#include "server/http/http_types.h"

namespace server {

// Replaces `out` with the reply. `version` is the request's (10 or 11): a 1.0 client that
// asked for keep-alive is told so, a 1.1 client only when the connection closes.
void writeReply(std::string& out, const HttpResponse& response, unsigned version, bool keepAlive);

}  // namespace server
