// The internet check's page fetch in the browser: the browser's fetch, never waited for.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/http/http_client.h"

namespace platform {

namespace {

// What pageFinished needs after fetchPageStartLater has returned; it travels through the fetch as
// a raw pointer in userData.
struct PageRequest {
    MainThreadPoster poster;
    std::function<void(std::string)> done;
    std::size_t maxBytes = 0;
};

void pageFinished(emscripten_fetch_t* fetch) {
    // Takes back ownership of the object allocated in fetchPageStartLater, so it is freed when
    // this returns. Success and error both end here, and a failed fetch leaves page empty.
    std::unique_ptr<PageRequest> request(static_cast<PageRequest*>(fetch->userData));
    std::string page;
    if (fetch->status >= 200 && fetch->status <= 298 && fetch->data)
        page.assign(fetch->data,
                    std::min(request->maxBytes, static_cast<std::size_t>(fetch->numBytes)));
    // Closing releases fetch->data, so the bytes have to be copied into page before this.
    emscripten_fetch_close(fetch);
    request->poster([done = std::move(request->done), page = std::move(page)]() mutable {
        done(std::move(page));
    });
}

}  // namespace

void fetchPageStartLater(std::string url, MainThreadPoster poster,
                         std::function<void(std::string)> done, std::size_t maxBytes,
                         double timeoutSeconds) {
    // Refused input is answered with an empty string by way of poster, the same route a finished
    // fetch takes.
    if (maxBytes == 0 || (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)) {
        poster([done = std::move(done)] { done({}); });
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    // The whole body is held in memory; maxBytes only limits the copy handed to done.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned>(timeoutSeconds * 1000);
    attr.onsuccess = &pageFinished;
    attr.onerror = &pageFinished;
    attr.userData = new PageRequest{std::move(poster), std::move(done), maxBytes};
    emscripten_fetch(&attr, url.c_str());
}

}  // namespace platform
