// The browser build under /play/: only its own files, compressed for whoever accepts it, kept
// by the browser until they change, and a clear page while there is no build.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "test_server.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

struct Fetched {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

std::size_t collectBody(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t n, void* user) {
    std::string line(data, size * n);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * n;
}

// Raw bytes as sent: libcurl is told not to decode them.
Fetched fetch(const std::string& url, const std::vector<std::string>& headerLines = {}) {
    Fetched out;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const auto& h : headerLines)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return out;
}

std::string gunzip(const std::string& packed) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : "(not gzip)";
}

class Play : public ::testing::Test {
protected:
    Play() : server_(setup()) {}

    TestServer::Setup setup() {
        fs::create_directories(dir_);
        TestServer::Setup s;
        s.playDir = dir_.string();
        return s;
    }
    ~Play() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path dir_ = fs::temp_directory_path() / ("quorvi-play-" + std::to_string(::getpid()));
    TestServer server_;
};

TEST_F(Play, WithoutABuildThePageSaysHowToMakeOne) {
    Fetched page = fetch(server_.url("/play/"));
    EXPECT_EQ(page.status, 404);
    EXPECT_NE(page.body.find("scripts/web"), std::string::npos) << page.body;
    Fetched bare = fetch(server_.url("/play"));
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/play/");
}

TEST_F(Play, ServesTheBuildCompressedWithItsTypesAndRevalidation) {
    const std::string wasm = std::string("\0asm", 4) + std::string(200000, 'w');
    write("index.html", "<!doctype html><title>Quorvi</title>" + std::string(3000, ' '));
    write("quorvi.js", "var Module;" + std::string(5000, ';'));
    write("quorvi.wasm", wasm);
    write("quorvi.data", std::string(100000, 'd'));

    const struct {
        const char* path;
        const char* type;
    } cases[] = {{"/play/", "text/html; charset=utf-8"},
                 {"/play/index.html", "text/html; charset=utf-8"},
                 {"/play/quorvi.js", "text/javascript; charset=utf-8"},
                 {"/play/quorvi.wasm", "application/wasm"},
                 {"/play/quorvi.data", "application/octet-stream"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Fetched plain = fetch(server_.url(c.path));
        EXPECT_EQ(plain.status, 200);
        EXPECT_EQ(plain.headers["content-type"], c.type);
        EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
        EXPECT_EQ(plain.headers["cache-control"], "no-cache");
        EXPECT_EQ(plain.headers["vary"], "Accept-Encoding");
        Fetched packed = fetch(server_.url(c.path), {"Accept-Encoding: br, gzip;q=0.9"});
        EXPECT_EQ(packed.headers["content-encoding"], "gzip");
        EXPECT_LT(packed.body.size(), plain.body.size());
        EXPECT_EQ(gunzip(packed.body), plain.body);
        EXPECT_NE(packed.headers["etag"], plain.headers["etag"]);
    }
    EXPECT_EQ(fetch(server_.url("/play/quorvi.wasm")).body, wasm);
    EXPECT_EQ(fetch(server_.url("/play/quorvi.wasm"), {"Accept-Encoding: gzip;q=0"})
                  .headers.count("content-encoding"),
              0u);

    // The browser's copy is good while the file stays; a new build gets a new tag.
    const std::string tag = fetch(server_.url("/play/quorvi.js")).headers["etag"];
    Fetched same = fetch(server_.url("/play/quorvi.js"), {"If-None-Match: " + tag});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    write("quorvi.js", "var Module = {};");
    Fetched changed = fetch(server_.url("/play/quorvi.js"), {"If-None-Match: " + tag});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "var Module = {};");
    EXPECT_NE(changed.headers["etag"], tag);
}

TEST_F(Play, NothingElseInTheFolderIsServed) {
    write("index.html", "page");
    write("secret.txt", "not for anyone");
    for (const char* path : {"/play/secret.txt", "/play/..%2Fsecret.txt", "/play/%2E%2E",
                             "/play/index.html/x", "/play/Index.html"}) {
        Fetched f = fetch(server_.url(path));
        EXPECT_EQ(f.status, 404) << path;
        EXPECT_EQ(f.body.find("not for anyone"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace server::testing
