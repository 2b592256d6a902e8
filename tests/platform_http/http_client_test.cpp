/*
 * Runs HttpClient against a scripted HTTP server and checks what its callbacks deliver and what
 * the server received. Replies are scripted first; then a request goes out, usually through run(),
 * which turns the fixture's posted queue until the request has ended and returns an Outcome to
 * compare with the server's recorded requests. Tests that need default options or two requests at
 * once build their own client on the same queue. The last test calls fetchPageStart, which hands
 * its text back directly and needs no queue.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/http_client.h"
#include "tests/fixtures/posted_queue.h"
#include "tests/fixtures/scripted_http_server.h"

namespace platform {
namespace {

using fixtures::ScriptedReply;

// What one request ended in, as seen on the test's main thread.
struct Outcome {
    // Counted rather than flagged, so a test that expects 1 also fails when a callback runs twice.
    int responses = 0;
    int errors = 0;
    std::string text;
    HttpError error;
    // Starts true and is and-ed by each callback, so one call on another thread leaves it false
    // for good. It also stays true when no callback ran, so it means something only beside the
    // counts.
    bool onMainThread = true;
    bool done() const { return responses + errors > 0; }
};

class HttpClientTest : public ::testing::Test {
protected:
    // Builds a client for this one request. The callbacks write to the local `out` by reference,
    // so none may run after the return.
    Outcome run(bool post, HttpRequest request, HttpClientOptions options = {}) {
        HttpClient client(queue_.poster(), options);
        Outcome out;
        auto mainThread = std::this_thread::get_id();
        auto onResponse = [&](std::string text) {
            ++out.responses;
            out.text = std::move(text);
            out.onMainThread = out.onMainThread && std::this_thread::get_id() == mainThread;
        };
        auto onError = [&](HttpError e) {
            ++out.errors;
            out.error = std::move(e);
            out.onMainThread = out.onMainThread && std::this_thread::get_id() == mainThread;
        };
        if (post) {
            client.post(std::move(request), onResponse, onError);
        } else {
            client.get(std::move(request), onResponse, onError);
        }
        // EXPECT, since gtest's ASSERT needs a function returning void. On a timeout the Outcome
        // comes back with both counts at 0 and the caller's checks fail too.
        EXPECT_TRUE(queue_.runUntil([&] { return out.done(); }));
        // Runs what is still posted, so that a second callback for the same request is counted
        // here.
        queue_.drain();
        return out;
    }

    fixtures::PostedQueue queue_;
    fixtures::ScriptedHttpServer server_;
};

TEST_F(HttpClientTest, GetDeliversTheReplyOnTheMainThreadWithTheHeadersSent) {
    server_.reply("/api/hero", {200, R"({"status":200})"});
    // The reply is scripted under the bare path, while the request adds ?x=1; the recorded target
    // must still carry the query.
    auto out = run(false, {server_.baseUrl() + "/api/hero?x=1", {{"Authorization", "Bearer t0k"}}});
    EXPECT_EQ(out.responses, 1);
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(out.text, R"({"status":200})");
    EXPECT_TRUE(out.onMainThread);
    auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/api/hero?x=1");
    EXPECT_EQ(reqs[0].header("authorization"), "Bearer t0k");
}

TEST_F(HttpClientTest, PostSendsTheBodyAndHeaders) {
    server_.reply("/api/hero/select", {200, "{}"});
    auto out = run(true, {server_.baseUrl() + "/api/hero/select",
                          {{"Content-Type", "application/json"}},
                          R"({"heroId":"h1"})"});
    EXPECT_EQ(out.responses, 1);
    auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, R"({"heroId":"h1"})");
    EXPECT_EQ(reqs[0].header("content-type"), "application/json");
    // An Expect header would ask the server for an interim answer before the body is sent, which
    // costs an extra wait.
    EXPECT_EQ(reqs[0].header("expect"), "");
}

TEST_F(HttpClientTest, RetriesWaitTheDelayBeforeEachNewAttempt) {
    server_.replySequence("/r", {{500, "no"}, {503, "no"}, {200, "yes"}});
    // The last two values are the retries, 3, and the delay before each, 0.3 s, so up to four
    // attempts are allowed.
    auto out = run(false, {server_.baseUrl() + "/r", {}, std::nullopt, 3, 0.3});
    EXPECT_EQ(out.responses, 1);
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(out.text, "yes");
    auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 3u);  // the third attempt succeeded; the fourth was not needed
    for (std::size_t i = 1; i < reqs.size(); ++i) {
        // A lower bound with 10 ms of tolerance below the 300 ms delay; a loaded machine can only
        // make the gaps longer.
        EXPECT_GE(reqs[i].arrivedAt - reqs[i - 1].arrivedAt, std::chrono::milliseconds(290));
    }
}

TEST_F(HttpClientTest, ExhaustedRetriesGiveOneErrorWithTheLastStatus) {
    server_.reply("/fail", {500, R"({"status":500,"message":"down"})"});
    // Two retries after the first attempt make the 3 requests counted below, yet the caller hears
    // of one error.
    auto out = run(true, {server_.baseUrl() + "/fail", {}, "{}", 2, 0.05});
    EXPECT_EQ(out.responses, 0);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.error.status, 500);
    EXPECT_EQ(out.error.body, R"({"status":500,"message":"down"})");
    EXPECT_FALSE(out.error.message.empty());
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(HttpClientTest, TransportFailuresAreErrors) {
    std::string refusedUrl;
    {
        // Lives just long enough to give an address; once it is destroyed, connecting there is
        // refused.
        fixtures::ScriptedHttpServer closed;
        refusedUrl = closed.baseUrl() + "/x";
    }
    server_.reply("/drop", {.dropConnection = true});
    server_.reply("/slow", {.body = "late", .delaySeconds = 5});
    server_.reply("/big", {.body = std::string(5000, 'x')});
    HttpClientOptions small;
    // Both limits are set below what the server does: 5000 bytes against 4096, and a 5 s delay
    // against 0.5 s.
    small.maxReplyBytes = 4096;
    small.totalTimeoutSeconds = 0.5;
    struct Case {
        const char* what;
        std::string url;
    };
    for (const Case& c : {Case{"refused", refusedUrl}, Case{"dropped", server_.baseUrl() + "/drop"},
                          Case{"timed out", server_.baseUrl() + "/slow"},
                          Case{"too large", server_.baseUrl() + "/big"},
                          Case{"not http", "file:///etc/hostname"}}) {
        auto out = run(false, {c.url}, small);
        EXPECT_EQ(out.responses, 0) << c.what;
        EXPECT_EQ(out.errors, 1) << c.what;
        EXPECT_FALSE(out.error.message.empty()) << c.what;
        EXPECT_TRUE(out.onMainThread) << c.what;
    }
}

// A server that accepts and never answers must not hold a caller for long: with the start-up's
// three retries the whole wait stays near 40 s, not two minutes.
TEST_F(HttpClientTest, AHungServerIsGivenUpOnAfterTenSecondsByDefault) {
    // The reply comes after 14 s but the test waits 12 s, so the error must come from the client's
    // default timeout.
    server_.reply("/hung", {.body = "late", .delaySeconds = 14});
    HttpClient client(queue_.poster());
    int errors = 0;
    client.get(
        {server_.baseUrl() + "/hung"}, [](std::string) {}, [&](HttpError) { ++errors; });
    EXPECT_TRUE(queue_.runUntil([&] { return errors > 0; }, std::chrono::seconds(12)));
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsRefusedUnsent) {
    auto out = run(false, {server_.baseUrl() + "/x", {{"Authorization", "Bearer a\r\nX-Evil: 1"}}});
    EXPECT_EQ(out.errors, 1);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, SeveralRequestsOutAtOnceEachGetTheirOwnReply) {
    // The slow path is asked for first, so getting B before A shows that the second request did
    // not wait behind the first.
    server_.reply("/a", {.body = "A", .delaySeconds = 0.3});
    server_.reply("/b", {.body = "B"});
    HttpClient client(queue_.poster());
    std::vector<std::string> got;
    for (const char* path : {"/a", "/b"}) {
        client.get(
            {server_.baseUrl() + path}, [&](std::string t) { got.push_back(t); },
            [&](HttpError e) { got.push_back("error " + e.message); });
    }
    ASSERT_TRUE(queue_.runUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"B", "A"}));
}

TEST_F(HttpClientTest, PageFetchKeepsTheStartOfGoodPagesOnly) {
    const std::string page =
        R"(<!doctype html><html itemscope="" itemtype="http://schema.org/WebPage" lang="en">)"
        "<head>and much more</head>";
    server_.reply("/ok", {200, page, "text/html"});
    server_.reply("/short", {200, "tiny", "text/html"});
    server_.reply("/s298", {298, page, "text/html"});
    server_.reply("/s299", {299, page, "text/html"});
    server_.reply("/s404", {404, page, "text/html"});
    // At most 80 characters are kept and a shorter page comes back whole. Status 298 still counts
    // as good and 299 does not.
    EXPECT_EQ(fetchPageStart(server_.baseUrl() + "/ok"), page.substr(0, 80));
    EXPECT_EQ(fetchPageStart(server_.baseUrl() + "/short"), "tiny");
    EXPECT_EQ(fetchPageStart(server_.baseUrl() + "/s298"), page.substr(0, 80));
    EXPECT_EQ(fetchPageStart(server_.baseUrl() + "/s299"), "");
    EXPECT_EQ(fetchPageStart(server_.baseUrl() + "/s404"), "");
    // A failed connection gives the same empty string as a refused status, so the caller cannot
    // tell them apart.
    EXPECT_EQ(fetchPageStart("http://127.0.0.1:1/"), "");
}

}  // namespace
}  // namespace platform
