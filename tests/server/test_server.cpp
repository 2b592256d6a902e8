/*
 * Starts a real ServerApp on a thread of its own and talks to it over HTTP with libcurl. The
 * request methods all end in perform(), which fills a Reply with raw text; the Reply is parsed
 * only when a test asks for its JSON, status or a header. A TestServer is itself an HttpClient,
 * but its base address is known only once the app has started and reported its port. The app reads
 * its time from nowMs(), so moving the offset moves the server's clock while it runs.
 */
#include "test_server.h"

#include <cctype>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "server/store/store.h"

namespace server::testing {
namespace {

// libcurl may hand over one response in several pieces, so each call appends. Returning any other
// count than the one received would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Used as a local static in perform(): C++ runs its constructor exactly once, even when several
// threads make their first request together.
struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A null body makes a GET; any other body, even an empty one, makes a POST, and only then is
// contentType read. When the transfer fails, httpStatus stays 0, though body and head keep
// whatever had arrived by then.
Reply perform(const std::string& from, const std::string& url, const std::string* body,
              const std::string& token, const char* contentType,
              const std::vector<std::string>& extraHeaders = {}) {
    static CurlInit init;
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& h : extraHeaders)
        headers = curl_slist_append(headers, h.c_str());
    if (!token.empty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    if (body) {
        headers = curl_slist_append(headers, (std::string("Content-Type: ") + contentType).c_str());
        // libcurl keeps this pointer rather than copying the bytes, so the body must live until
        // the transfer is over. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.head);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Keeps libcurl from using signals for its timeouts, which do not mix with the many threads
    // that send requests here.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The "host!" prefix makes libcurl take the text as an address to send from, never as the name
    // of a network interface.
    if (!from.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, ("host!" + from).c_str());
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.httpStatus);
    // The handle only points at this list, so it can be freed no earlier than the end of the
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

std::filesystem::path freshDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("quorvi-server-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

// With exceptions turned off, a body that is not JSON gives a discarded value, which is_object()
// in status() then rejects.
nlohmann::json Reply::json() const {
    return nlohmann::json::parse(body, nullptr, false);
}

// A missing or non-integer status also gives -1: {"status":"200"} does, because its value is a
// string.
int Reply::status() const {
    auto j = json();
    if (!j.is_object() || !j.contains("status") || !j["status"].is_number_integer()) return -1;
    return j["status"].get<int>();
}

TestServer::TestServer(Setup setup) : HttpClient(""), dir_(freshDir()) {
    ServerApp::Options options;
    options.host = "127.0.0.1";
    options.port = setup.port;
    options.roomUrl = setup.roomUrl;
    options.dbPath = (dir_ / "server.db").string();
    options.store = setup.store;
    options.redis = setup.redis;
    options.redisPassword = setup.redisPassword;
    options.trustedProxies = setup.trustedProxies;
    options.nodeName = setup.nodeName;
    // Only a server given a name joins the registry; the others run on their own.
    options.joinNodeRegistry = !setup.nodeName.empty();
    options.playDir = setup.playDir.empty() ? (dir_ / "no-play-build").string() : setup.playDir;
    options.maintenance = setup.maintenance;
    options.minVersion = setup.minVersion;
    options.threads = setup.threads;
    options.hashCost = HashCost::minimal;
    options.registrationsPerAddress = setup.registrationsPerAddress;
    options.clock = [this] { return nowMs(); };
    app_ = std::make_unique<ServerApp>(options);
    // Runs before start(), so whatever the test installs is in place when the port opens.
    if (setup.beforeStart) setup.beforeStart(*app_);
    uint16_t port = app_->start();
    // Replaces only the HttpClient part of this object, now that the port is known; until here the
    // base address was empty.
    static_cast<HttpClient&>(*this) = HttpClient("http://127.0.0.1:" + std::to_string(port));
    runner_ = std::thread([this] { app_->run(); });
}

// The order matters: the thread must have left run() before the app is destroyed, and the app must
// be gone before the folder with its database is removed. The error_code overload keeps a failed
// removal from throwing out of the destructor.
TestServer::~TestServer() {
    stop();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// May be called again, as the destructor does after a test has stopped the server: once joined,
// the thread is no longer joinable. The app object itself survives, so app() still works
// afterwards.
void TestServer::stop() {
    if (!runner_.joinable()) return;
    app_->stop();
    runner_.join();
}

int64_t TestServer::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           offsetMs_.load();
}

// The first matching line wins. The colon is part of the comparison, so "Content" does not match
// "Content-Type: x". For "etag" and the line "ETag: abc", the five characters "etag:" match, the
// space is skipped and "abc" is returned.
std::string Reply::header(const std::string& name) const {
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(name) + ":";
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(at, end - at);
        if (lower(line.substr(0, wanted.size())) == wanted) {
            size_t from = wanted.size();
            while (from < line.size() && line[from] == ' ')
                ++from;
            return line.substr(from);
        }
        // Steps over the line break. After a last line without one this lies beyond the end, which
        // stops the loop.
        at = end + 2;
    }
    return "";
}

Reply HttpClient::get(const std::string& path, const std::string& token) const {
    return perform(from_, url(path), nullptr, token, nullptr);
}

Reply HttpClient::get(const std::string& path, const std::string& token,
                      const std::vector<std::string>& extraHeaders) const {
    return perform(from_, url(path), nullptr, token, nullptr, extraHeaders);
}

Reply HttpClient::post(const std::string& path, const std::string& body,
                       const std::string& token) const {
    return perform(from_, url(path), &body, token, "application/json");
}

Reply HttpClient::post(const std::string& path, const std::string& body, const std::string& token,
                       const std::vector<std::string>& extraHeaders) const {
    return perform(from_, url(path), &body, token, "application/json", extraHeaders);
}

Reply HttpClient::postForm(const std::string& path, const std::string& form) const {
    return perform(from_, url(path), &form, "", "application/x-www-form-urlencoded");
}

// The device id is made from the name, so accounts with different names also count as different
// devices. A refusal is recorded as a failure, but the code still goes on to read the token.
std::string TestServer::registerPlayer(const std::string& name, const std::string& password,
                                       const std::string& referrer) {
    game::registeredUser body{"device-" + name, name, password, "", referrer};
    Reply reply = post("/api/auth/register", nlohmann::json(body));
    EXPECT_EQ(reply.status(), 200) << reply.body;
    auto login = as<game::LoginResponse>(reply);
    return login.token;
}

game::Player TestServer::profile(const std::string& token) const {
    Reply reply = get("/api/player/profile", token);
    EXPECT_EQ(reply.status(), 200) << reply.body;
    return as<game::ProfileResponse>(reply).player;
}

// A failed ASSERT leaves only the lambda: an unknown name skips the edit and the update, marks the
// test as failed and returns to the caller as usual.
void TestServer::editAccount(const std::string& name,
                             const std::function<void(AccountRow&)>& edit) {
    app_->store().write([&](StoreTx& tx) {
        auto account = tx.accountByName(name);
        ASSERT_TRUE(account) << name;
        edit(*account);
        tx.updateAccount(*account);
    });
}

}  // namespace server::testing
