/*
 * Keeps routes as lists of decoded segments and compares a request's segments with them in the
 * order the routes were added. Patterns are cut up by splitPath, so request segments must follow
 * its rules to match. A result points into the route table.
 */
#include "server/http/router.h"

namespace server {

std::vector<std::string> splitPath(const std::string& rawPath) {
    std::vector<std::string> segments;
    size_t start = rawPath.empty() || rawPath[0] != '/' ? 0 : 1;
    // The `<=` lets an empty last segment through: "/a/" gives "a" and "", while "/" and "" each
    // give one empty segment.
    while (start <= rawPath.size()) {
        size_t slash = rawPath.find('/', start);
        if (slash == std::string::npos) slash = rawPath.size();
        segments.push_back(
            decodePathSegment(std::string_view(rawPath).substr(start, slash - start)));
        start = slash + 1;
    }
    return segments;
}

void Router::add(std::string method, std::string pattern, RouteHandler handler, RouteLane lane) {
    // Made first, since the next statement moves `method` away.
    auto stats = std::make_unique<RouteStats>(method + " " + pattern);
    routes_.push_back(
        {std::move(method), splitPath(pattern), std::move(handler), lane, std::move(stats)});
}

Router::Match Router::match(const HttpRequest& request) const {
    Match result;
    for (const Route& route : routes_) {
        if (route.pattern.size() != request.segments.size()) continue;
        PathParams params;
        bool same = true;
        for (size_t i = 0; i < route.pattern.size() && same; ++i) {
            if (route.pattern[i] == "{}") {
                params.push_back(request.segments[i]);
            } else {
                same = route.pattern[i] == request.segments[i];
            }
        }
        if (!same) continue;
        if (route.method != request.method) {
            // Remembered but not final: a later route with the same path may have the right
            // method.
            result.kind = Match::Kind::wrongMethod;
            continue;
        }
        result.kind = Match::Kind::found;
        // Use it before the next add(), which may move the routes as the vector grows.
        result.handler = &route.handler;
        result.params = std::move(params);
        result.lane = route.lane;
        result.stats = route.stats.get();
        return result;
    }
    return result;
}

void Router::forEachStats(const std::function<void(const RouteStats&)>& visit) const {
    for (const Route& route : routes_)
        visit(*route.stats);
}

}  // namespace server
