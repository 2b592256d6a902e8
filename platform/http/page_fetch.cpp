/*
 * Downloads at most the first maxBytes of a web page with libcurl and returns them, or an empty
 * string on failure. fetchPageStart blocks its caller; fetchPageStartLater runs it on a detached
 * thread and hands the result to done through the poster. keepStart gathers the body in a Page and
 * ends the transfer once the limit is reached, which libcurl reports as an error that
 * fetchPageStart accepts as success.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include <curl/curl.h>

#include "platform/http/curl_global.h"
#include "platform/http/http_client.h"

namespace platform {

namespace {

struct Page {
    std::string text;
    std::size_t maxBytes = 0;
};

std::size_t keepStart(char* data, std::size_t size, std::size_t count, void* user) {
    auto* page = static_cast<Page*>(user);
    std::size_t n = size * count;
    // The subtraction cannot wrap, since text never grows past maxBytes. With maxBytes 1000 and
    // 900 bytes held, a chunk of 200 adds 100, and returning 0 then aborts the transfer.
    page->text.append(data, std::min(n, page->maxBytes - page->text.size()));
    // Stop once the start is in: the rest of the page is not needed.
    return page->text.size() >= page->maxBytes ? 0 : n;
}

}  // namespace

std::string fetchPageStart(const std::string& url, std::size_t maxBytes, double timeoutSeconds) {
    if (maxBytes == 0) return {};
    initCurlOnce();
    CURL* e = curl_easy_init();
    if (!e) return {};
    Page page{{}, maxBytes};
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, since this also runs off the main thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &keepStart);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &page);
    CURLcode result = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(e);
    // A write error counts as success only when the buffer is full, the case in which keepStart
    // itself ended the transfer.
    bool stoppedOnPurpose = result == CURLE_WRITE_ERROR && page.text.size() >= maxBytes;
    if (result != CURLE_OK && !stoppedOnPurpose) return {};
    if (status < 200 || status > 298) return {};
    return page.text;
}

void fetchPageStartLater(std::string url, MainThreadPoster poster,
                         std::function<void(std::string)> done, std::size_t maxBytes,
                         double timeoutSeconds) {
    // The fetch blocks for as long as the network takes: on a thread of its own.
    std::thread([url = std::move(url), poster = std::move(poster), done = std::move(done), maxBytes,
                 timeoutSeconds]() mutable {
        std::string page = fetchPageStart(url, maxBytes, timeoutSeconds);
        poster(
            [done = std::move(done), page = std::move(page)]() mutable { done(std::move(page)); });
    }).detach();
}

}  // namespace platform
