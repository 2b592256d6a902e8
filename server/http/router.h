#pragma once
// Maps a method and a path to a handler. Patterns are split at "/" and a segment "{}" matches
// any one decoded segment, handed to the handler in order; everything else matches exactly.

#include <functional>
#include <string>
#include <vector>

#include "server/http/http_types.h"

namespace server {

using PathParams = std::vector<std::string>;
using RouteHandler = std::function<HttpResponse(const HttpRequest&, const PathParams&)>;

class Router {
public:
    // `slow` routes (password hashing) run on a separate pool so they never hold up the
    // listener's threads.
    void add(std::string method, std::string pattern, RouteHandler handler, bool slow = false);

    struct Match {
        enum class Kind { found, notFound, wrongMethod } kind = Kind::notFound;
        const RouteHandler* handler = nullptr;
        PathParams params;
        bool slow = false;
    };
    Match match(const HttpRequest& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> pattern;
        RouteHandler handler;
        bool slow = false;
    };
    std::vector<Route> routes_;
};

// Splits a raw path at "/" (ignoring the leading one) and decodes each segment.
std::vector<std::string> splitPath(const std::string& rawPath);

}  // namespace server
