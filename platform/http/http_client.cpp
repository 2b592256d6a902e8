/*
 * Runs HTTP requests on one worker thread with libcurl's multi interface and hands each outcome to
 * the poster. get() and post() wrap a request in a Transfer, whose ownership moves from incoming_
 * through waiting_ to running_; finish() takes it out and either posts the reply or calls fail(),
 * which puts it back into waiting_ or posts the error. Callers and worker share incoming_ and
 * stopping_ under the mutex, and a libcurl wake-up tells the worker to look at them.
 */
#include "platform/http/http_client.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include "platform/http/curl_global.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// For the log: the address without its query, which is as far as a request is ever logged.
std::string loggable(const std::string& url) {
    return url.substr(0, url.find('?'));
}

bool hasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// One request across all its attempts: the request and the callbacks stay, while start() sets up
// the attempt's fields anew.
struct Transfer {
    bool isPost = false;
    HttpRequest request;
    HttpClient::OnResponse onResponse;
    HttpClient::OnError onError;
    int retriesLeft = 0;
    Clock::time_point startAt;

    // One attempt's state.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string reply;
    std::size_t maxReplyBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle must have left the multi handle by now. It is freed before the header list
    // it refers to, and the nulls make a second call, as from the destructor, do nothing.
    void endAttempt() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        easy = nullptr;
        headerList = nullptr;
    }
    ~Transfer() { endAttempt(); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // A reply may fill the limit exactly: with a limit of 100 and 90 bytes held, 10 more are taken
    // and 11 end the transfer. tooLarge tells finish() that the write error came from here.
    if (t->reply.size() + n > t->maxReplyBytes) {
        t->tooLarge = true;
        return 0;  // makes libcurl end the transfer with a write error
    }
    t->reply.append(data, n);
    return n;
}

}  // namespace

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class HttpClient::Worker {
public:
    Worker(MainThreadPoster poster, HttpClientOptions options)
        : poster_(std::move(poster)), options_(std::move(options)) {
        initCurlOnce();
        multi_ = curl_multi_init();
        // Started in the body and not in the initialiser list, because run() uses multi_ and
        // members declared after thread_, such as the mutex.
        thread_ = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // Cuts short a poll that could otherwise last up to a second. After the join this thread
        // alone touches running_, and each handle has to leave multi_ before clear() destroys it.
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& [easy, t] : running_)
            curl_multi_remove_handle(multi_, easy);
        running_.clear();
        curl_multi_cleanup(multi_);
    }

    // Runs on the caller's thread. Everything is filled in before the hand-over, since the worker
    // may take the transfer as soon as the lock is released. Two retries allow up to three
    // attempts.
    void submit(std::unique_ptr<Transfer> t) {
        t->maxReplyBytes = options_.maxReplyBytes;
        t->retriesLeft = std::max(0, t->request.retries);
        t->startAt = Clock::now();
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
    }

private:
    void run() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                for (auto& t : incoming_)
                    waiting_.push_back(std::move(t));
                incoming_.clear();
            }
            startDue();
            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            int queued = 0;
            // Handle and result are passed by value, because the message is no longer valid once
            // finish() removes the handle.
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            curl_multi_poll(multi_, nullptr, 0, pollMilliseconds(), nullptr);
        }
    }

    // Time until the next waiting transfer is due, at most a second. Rounding up matters: 0.4 ms
    // left becomes 1, where 0 would keep the loop spinning until the moment came. An overdue
    // transfer gives 0.
    int pollMilliseconds() const {
        auto wait = std::chrono::milliseconds(1000);
        auto now = Clock::now();
        for (const auto& t : waiting_) {
            auto due = std::chrono::ceil<std::chrono::milliseconds>(t->startAt - now);
            wait = std::min(wait, std::max(due, std::chrono::milliseconds(0)));
        }
        return static_cast<int>(wait.count());
    }

    void startDue() {
        auto now = Clock::now();
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if ((*it)->startAt > now) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> t = std::move(*it);
            it = waiting_.erase(it);
            start(std::move(t));
        }
    }

    void start(std::unique_ptr<Transfer> t) {
        for (const auto& [name, value] : t->request.headers) {
            if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) {
                // A line break would let a value (say a token from a reply) add headers.
                fail(std::move(t), HttpError{"invalid header " + name});
                return;
            }
        }
        // A retry uses the same Transfer; without this its reply would be appended to that of the
        // failed attempt.
        t->reply.clear();
        t->tooLarge = false;
        t->errorText[0] = '\0';
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caBundlePath.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, options_.caBundlePath.c_str());
        }
        // Keeps libcurl from using signals for time-outs, which do not go well with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options_.connectTimeoutSeconds * 1000));
        // The request's own limit wins over the client's: 2.5 there gives 2500 ms even when the
        // client says 10 seconds. The function is variadic, so the value must really be a long.
        curl_easy_setopt(
            e, CURLOPT_TIMEOUT_MS,
            static_cast<long>(
                t->request.totalTimeoutSeconds.value_or(options_.totalTimeoutSeconds) * 1000));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
        // The Transfer lives on the heap, so this address stays good when the unique_ptr moves
        // into running_.
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        for (const auto& [name, value] : t->request.headers) {
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        }
        // No "Expect: 100-continue" round trip for larger bodies.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        if (t->isPost) {
            const std::string& body = t->request.body ? *t->request.body : std::string();
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // Must come before the copy below: without a size libcurl would take the body to end
            // at its first zero byte.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_multi_add_handle(multi_, e);
        running_.emplace(e, std::move(t));
    }

    // The order matters: the handle leaves running_ and multi_, the status is read while the
    // handle still exists, and endAttempt() frees it before a retry can begin.
    void finish(CURL* easy, CURLcode result) {
        auto it = running_.find(easy);
        if (it == running_.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        curl_multi_remove_handle(multi_, easy);

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* method = t->isPost ? "POST" : "GET";
        // Tested before the result, which is a write error in this case and would hide the real
        // cause.
        if (t->tooLarge) {
            t->endAttempt();
            fail(std::move(t),
                 HttpError{"reply larger than " + std::to_string(options_.maxReplyBytes) + " bytes",
                           status});
        } else if (result != CURLE_OK) {
            std::string why = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
            t->endAttempt();
            HttpError error{why, 0};
            // Failing to resolve or connect means that the request was not sent. After a time-out,
            // say, the server may already have acted on it, so the flag stays true.
            error.mayHaveArrived = result != CURLE_COULDNT_RESOLVE_HOST &&
                                   result != CURLE_COULDNT_RESOLVE_PROXY &&
                                   result != CURLE_COULDNT_CONNECT;
            fail(std::move(t), std::move(error));
        } else if (status >= 400) {
            t->endAttempt();
            // Moved out in a statement of its own, because t is given away in the call below and
            // the order in which its arguments are evaluated is not fixed.
            std::string body = std::move(t->reply);
            fail(std::move(t),
                 HttpError{"HTTP " + std::to_string(status), status, std::move(body)});
        } else {
            spdlog::debug("{} {} -> {}", method, loggable(t->request.url), status);
            t->endAttempt();
            // A redirect status such as 302 lands here too, since it is below 400. The closure
            // takes just the callback and the text: std::function needs a copyable callable, which
            // a captured unique_ptr would prevent.
            poster_([cb = std::move(t->onResponse), text = std::move(t->reply)]() mutable {
                if (cb) cb(std::move(text));
            });
        }
    }

    // With retries left the transfer goes back to waiting_, its delay counted from now: after 1.5
    // seconds startDue() may pick it up. Otherwise the caller gets this last error; those of
    // earlier attempts are just logged.
    void fail(std::unique_ptr<Transfer> t, HttpError error) {
        const char* method = t->isPost ? "POST" : "GET";
        if (t->retriesLeft > 0) {
            --t->retriesLeft;
            spdlog::info("{} {} failed ({}); trying again in {} s", method,
                         loggable(t->request.url), error.message, t->request.retryDelaySeconds);
            t->startAt = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                             std::max(0.0, t->request.retryDelaySeconds)));
            waiting_.push_back(std::move(t));
            return;
        }
        spdlog::warn("{} {} failed: {}", method, loggable(t->request.url), error.message);
        poster_([cb = std::move(t->onError), error = std::move(error)]() mutable {
            if (cb) cb(std::move(error));
        });
    }

    // Called on the worker thread, so it must accept calls from there.
    MainThreadPoster poster_;
    HttpClientOptions options_;
    CURLM* multi_ = nullptr;
    std::thread thread_;

    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> incoming_;

    // Worker thread only.
    std::vector<std::unique_ptr<Transfer>> waiting_;
    std::map<CURL*, std::unique_ptr<Transfer>> running_;
};

HttpClient::HttpClient(MainThreadPoster poster, HttpClientOptions options)
    : worker_(std::make_unique<Worker>(std::move(poster), std::move(options))) {}

HttpClient::~HttpClient() = default;

void HttpClient::get(HttpRequest request, OnResponse onResponse, OnError onError) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->onResponse = std::move(onResponse);
    t->onError = std::move(onError);
    worker_->submit(std::move(t));
}

void HttpClient::post(HttpRequest request, OnResponse onResponse, OnError onError) {
    auto t = std::make_unique<Transfer>();
    t->isPost = true;
    t->request = std::move(request);
    t->onResponse = std::move(onResponse);
    t->onError = std::move(onError);
    worker_->submit(std::move(t));
}

}  // namespace platform
