// The HTTP client: GET and POST with extra headers, an optional body, retries with a delay
// between attempts, and exactly one of two callbacks per request.
//
// Status: complete. Natively runs every transfer on libcurl's multi interface in one worker
// thread; in the browser on the browser's fetch (same origin, the browser's own certificate
// checks; it follows redirects by itself). Either way it hands each callback to the injected poster
// (the engine's main-thread queue), so callbacks run on the main thread. A transport failure and an
// HTTP status of 400 or more are both errors; a failed attempt is tried again `retries` more times,
// `retryDelaySeconds` after the failure. TLS certificates are always verified; connect and total
// timeouts are set; a reply over maxReplyBytes is an error. Only http and https are spoken,
// redirects are not followed. Logs method, address without query, and status; never a header or a
// body (the bearer token travels in a header). Does not: cancel a request, or deliver callbacks
// once the client is destroyed (requests still out are dropped silently).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using MainThreadPoster = std::function<void(std::function<void()>)>;

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;  // sent as is; a POST without one sends an empty body
    int retries = 0;
    double retryDelaySeconds = 0;
    // Each attempt's limit instead of the client's totalTimeoutSeconds (paying requests keep
    // theirs short, so that several tries fit in the time a player will wait).
    std::optional<double> totalTimeoutSeconds;
};

struct HttpError {
    std::string message;
    long status = 0;   // the HTTP status when there was a reply, 0 for a transport failure
    std::string body;  // the error reply's text, when there was one
    // False only when the request cannot have left: the name did not resolve or the connection
    // was refused. Then the server knows nothing of it.
    bool mayHaveArrived = true;
};

struct HttpClientOptions {
    double connectTimeoutSeconds = 10;
    // Per attempt, the whole request: a hung server costs a caller at most this much per try.
    double totalTimeoutSeconds = 10;
    std::size_t maxReplyBytes = 4 * 1024 * 1024;
    // A CA bundle other than the system's (tests with their own certificates); never a way
    // to switch verification off.
    std::string caBundlePath;
};

class HttpClient {
public:
    using OnResponse = std::function<void(std::string text)>;
    using OnError = std::function<void(HttpError error)>;

    explicit HttpClient(MainThreadPoster poster, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void get(HttpRequest request, OnResponse onResponse, OnError onError);
    void post(HttpRequest request, OnResponse onResponse, OnError onError);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

// The plain synchronous fetch of the internet check: the first `maxBytes` bytes of the page at
// `url`, or the empty text when the status is below 200 or above 298 or anything fails.
// Not in the browser build, where nothing may block.
std::string fetchPageStart(const std::string& url, std::size_t maxBytes = 80,
                           double timeoutSeconds = 5);

// The same fetch without waiting for it: `done` gets the page start (or the empty text) on the
// main thread through `poster`, so frames go on drawing meanwhile.
void fetchPageStartLater(std::string url, MainThreadPoster poster,
                         std::function<void(std::string page)> done, std::size_t maxBytes = 80,
                         double timeoutSeconds = 5);

}  // namespace platform
