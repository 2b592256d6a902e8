#pragma once
// Maps a method and a path to a handler. Patterns are split at "/" and a segment "{}" matches
// any one decoded segment, handed to the handler in order; everything else matches exactly.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/http/http_types.h"
#include "server/http/metrics.h"

namespace server {

using PathParams = std::vector<std::string>;
using RouteHandler = std::function<HttpResponse(const HttpRequest&, const PathParams&)>;

// Where a route's handler runs. `quick` ones on the listener's threads; `slow` ones (password
// hashing) on a pool of their own so that they never hold up the listener, and `slowLater`
// ones on that pool too, behind every `slow` job waiting: a flood of registrations does not
// delay logins.
enum class RouteLane { quick, slow, slowLater };

class Router {
public:
    void add(std::string method, std::string pattern, RouteHandler handler,
             RouteLane lane = RouteLane::quick);

    struct Match {
        enum class Kind { found, notFound, wrongMethod } kind = Kind::notFound;
        const RouteHandler* handler = nullptr;
        PathParams params;
        RouteLane lane = RouteLane::quick;
        RouteStats* stats = nullptr;  // the route's counters
    };
    Match match(const HttpRequest& request) const;

    // Every route's counters, for the metrics page; not while routes are added.
    void forEachStats(const std::function<void(const RouteStats&)>& visit) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> pattern;
        RouteHandler handler;
        RouteLane lane = RouteLane::quick;
        std::unique_ptr<RouteStats> stats;
    };
    std::vector<Route> routes_;
};

// Splits a raw path at "/" (ignoring the leading one) and decodes each segment.
std::vector<std::string> splitPath(const std::string& rawPath);

}  // namespace server
