// The HTTP client in the browser: every attempt is one fetch of the browser's, and the retry
// delay a browser timer. Callbacks of the fetch run on the page's one thread; they still go
// through the poster, so that replies arrive at the same point of the frame as natively.
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/http_client.h"

namespace platform {

namespace {

std::string loggable(const std::string& url) {
    return url.substr(0, url.find('?'));
}

bool hasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// A prefix test: rfind() from position 0 looks at the very start alone. A relative address or an
// upper-case scheme is refused.
bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// Needs no thread of its own. A Transfer passes from hand to hand: start() releases it to the
// fetch, finished() takes it back, and fail() may release it to the retry timer, which calls
// start() again. Transfers refer to State weakly, so once the client is destroyed the next of
// these steps frees its transfer without a callback.
class HttpClient::Worker {
public:
    Worker(MainThreadPoster poster, HttpClientOptions options)
        : state_(std::make_shared<State>(State{std::move(poster), std::move(options)})) {}

    void submit(bool isPost, HttpRequest request, OnResponse onResponse, OnError onError) {
        auto t = std::make_unique<Transfer>();
        t->state = state_;
        t->isPost = isPost;
        t->request = std::move(request);
        t->onResponse = std::move(onResponse);
        t->onError = std::move(onError);
        // A negative count becomes 0; two retries allow up to three attempts.
        t->retriesLeft = std::max(0, t->request.retries);
        start(std::move(t));
    }

private:
    struct State {
        MainThreadPoster poster;
        HttpClientOptions options;
    };

    // One request through all of its attempts. Owned by the fetch (or the retry timer) that is
    // under way; a transfer whose client is gone ends silently.
    struct Transfer {
        std::weak_ptr<State> state;
        bool isPost = false;
        HttpRequest request;
        OnResponse onResponse;
        OnError onError;
        int retriesLeft = 0;
        // The fetch reads these when it starts; they live as long as the attempt anyway.
        std::vector<std::string> headerText;
        std::vector<const char*> headerPointers;
    };

    static void start(std::unique_ptr<Transfer> t) {
        auto state = t->state.lock();
        // The client is gone; t goes out of scope here and is freed.
        if (!state) return;
        for (const auto& [name, value] : t->request.headers) {
            if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) {
                fail(std::move(t), HttpError{"invalid header " + name});
                return;
            }
        }
        if (!isWebAddress(t->request.url)) {
            fail(std::move(t), HttpError{"not an http or https address"});
            return;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, t->isPost ? "POST" : "GET");
        // Has the whole reply collected in memory, where finished() reads it.
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned>(state->options.totalTimeoutSeconds * 1000);
        t->headerText.clear();
        for (const auto& [name, value] : t->request.headers) {
            // Names and values alternate, and a null ends the list: one header A with the value 1
            // gives A, 1, null.
            t->headerText.push_back(name);
            t->headerText.push_back(value);
        }
        t->headerPointers.clear();
        // Pointers are taken after the last string is in place, since a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (const auto& s : t->headerText)
            t->headerPointers.push_back(s.c_str());
        t->headerPointers.push_back(nullptr);
        attr.requestHeaders = t->headerPointers.data();
        if (t->isPost) {
            // An absent body becomes an empty one inside the Transfer, so that the pointer below
            // refers to something that lasts as long as the attempt.
            if (!t->request.body) t->request.body = std::string();
            attr.requestData = t->request.body->data();
            attr.requestDataSize = t->request.body->size();
        }
        // Success and failure share one handler, which judges by size and status.
        attr.onsuccess = &finished;
        attr.onerror = &finished;
        // Copied before release() empties t, through which the address could not be reached
        // afterwards.
        const std::string url = t->request.url;
        attr.userData = t.release();
        emscripten_fetch(&attr, url.c_str());
    }

    static void finished(emscripten_fetch_t* fetch) {
        std::unique_ptr<Transfer> t(static_cast<Transfer*>(fetch->userData));
        const long status = fetch->status;
        // Copied before the close, which frees the fetch and its data. The empty text stands in
        // when data is null.
        std::string reply(fetch->data ? fetch->data : "",
                          static_cast<std::size_t>(fetch->numBytes));
        emscripten_fetch_close(fetch);
        auto state = t->state.lock();
        if (!state) return;
        const char* method = t->isPost ? "POST" : "GET";
        // Checked on the complete reply and before the status, so an oversized error page is
        // reported as too large, along with its status.
        if (reply.size() > state->options.maxReplyBytes) {
            fail(std::move(t),
                 HttpError{
                     "reply larger than " + std::to_string(state->options.maxReplyBytes) + " bytes",
                     status});
        } else if (status == 0) {
            // A status of 0 does not tell how far the request got, so mayHaveArrived keeps its
            // default of true.
            fail(std::move(t), HttpError{"no reply (the connection failed or timed out)", 0});
        } else if (status >= 400) {
            fail(std::move(t),
                 HttpError{"HTTP " + std::to_string(status), status, std::move(reply)});
        } else {
            spdlog::debug("{} {} -> {}", method, loggable(t->request.url), status);
            state->poster([cb = std::move(t->onResponse), text = std::move(reply)]() mutable {
                if (cb) cb(std::move(text));
            });
        }
    }

    static void fail(std::unique_ptr<Transfer> t, HttpError error) {
        auto state = t->state.lock();
        if (!state) return;
        const char* method = t->isPost ? "POST" : "GET";
        if (t->retriesLeft > 0) {
            --t->retriesLeft;
            spdlog::info("{} {} failed ({}); trying again in {} s", method,
                         loggable(t->request.url), error.message, t->request.retryDelaySeconds);
            // The timer counts in milliseconds, so 1.5 seconds become 1500. It holds the released
            // transfer until the callback wraps it in a unique_ptr again; if the client is gone by
            // then, start() frees it.
            emscripten_set_timeout(
                [](void* user) { start(std::unique_ptr<Transfer>(static_cast<Transfer*>(user))); },
                std::max(0.0, t->request.retryDelaySeconds) * 1000, t.release());
            return;
        }
        spdlog::warn("{} {} failed: {}", method, loggable(t->request.url), error.message);
        state->poster([cb = std::move(t->onError), error = std::move(error)]() mutable {
            if (cb) cb(std::move(error));
        });
    }

    // The one lasting strong reference: start(), finished() and fail() lock the state just for
    // their own duration.
    std::shared_ptr<State> state_;
};

HttpClient::HttpClient(MainThreadPoster poster, HttpClientOptions options)
    : worker_(std::make_unique<Worker>(std::move(poster), std::move(options))) {}

HttpClient::~HttpClient() = default;

void HttpClient::get(HttpRequest request, OnResponse onResponse, OnError onError) {
    worker_->submit(false, std::move(request), std::move(onResponse), std::move(onError));
}

void HttpClient::post(HttpRequest request, OnResponse onResponse, OnError onError) {
    worker_->submit(true, std::move(request), std::move(onResponse), std::move(onError));
}

}  // namespace platform
