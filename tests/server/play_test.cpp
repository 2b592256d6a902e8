// The browser build under /play/: only its own files, compressed for whoever accepts it, kept
// by the browser until they change, and a clear page while there is no build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "test_server.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

// Inflates a whole gzip body in one call. Text that is cut short, is not gzip, or needs more than
// the 1 MiB output buffer never reaches Z_STREAM_END and comes back as "(not gzip)", so the
// comparison with the plain body fails visibly.
std::string gunzip(const std::string& packed) {
    z_stream z{};
    // 15 is zlib's largest window; adding 16 makes it take the gzip wrapper only, so a bare zlib
    // stream fails too.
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
    // setup() reads dir_ while server_ is being built, so dir_ must stay declared before server_.
    Play() : server_(setup()) {}

    TestServer::Setup setup() {
        fs::create_directories(dir_);
        TestServer::Setup s;
        s.playDir = dir_.string();
        return s;
    }
    ~Play() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the next request. Binary mode keeps the bytes as given.
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    }

    // The process id keeps parallel test processes apart. Tests within one process share the path,
    // so the destructor has to empty it for the one that expects no build.
    fs::path dir_ = fs::temp_directory_path() / ("quorvi-play-" + std::to_string(::getpid()));
    TestServer server_;
};

TEST_F(Play, WithoutABuildThePageSaysHowToMakeOne) {
    Reply page = server_.get("/play/");
    EXPECT_EQ(page.httpStatus, 404);
    EXPECT_NE(page.body.find("scripts/web"), std::string::npos) << page.body;
    Reply bare = server_.get("/play");
    EXPECT_EQ(bare.httpStatus, 301);
    EXPECT_EQ(bare.header("location"), "/play/");
}

TEST_F(Play, ServesTheBuildCompressedWithItsTypesAndRevalidation) {
    // The explicit length 4 keeps the leading NUL, where a plain literal would end at once; the
    // file is 200004 bytes.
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
        Reply plain = server_.get(c.path);
        EXPECT_EQ(plain.httpStatus, 200);
        EXPECT_EQ(plain.header("content-type"), c.type);
        EXPECT_EQ(plain.header("content-encoding"), "");
        EXPECT_EQ(plain.header("cache-control"), "no-cache");
        // Checked on the uncompressed reply too: a cache must know that either form depends on the
        // request header.
        EXPECT_EQ(plain.header("vary"), "Accept-Encoding");
        Reply packed = server_.get(c.path, "", {"Accept-Encoding: br, gzip;q=0.9"});
        EXPECT_EQ(packed.header("content-encoding"), "gzip");
        EXPECT_LT(packed.body.size(), plain.body.size());
        EXPECT_EQ(gunzip(packed.body), plain.body);
        // The two forms are different bytes, so one tag must not vouch for both.
        EXPECT_NE(packed.header("etag"), plain.header("etag"));
    }
    // The loop compares the replies only with each other; this ties them to the bytes on disk.
    EXPECT_EQ(server_.get("/play/quorvi.wasm").body, wasm);
    // A quality of 0 refuses gzip, although the word appears in the header.
    EXPECT_EQ(server_.get("/play/quorvi.wasm", "", {"Accept-Encoding: gzip;q=0"})
                  .header("content-encoding"),
              "");

    // The browser's copy is good while the file stays; a new build gets a new tag.
    const std::string tag = server_.get("/play/quorvi.js").header("etag");
    Reply same = server_.get("/play/quorvi.js", "", {"If-None-Match: " + tag});
    EXPECT_EQ(same.httpStatus, 304);
    EXPECT_TRUE(same.body.empty());
    // Rewritten under the running server: the old tag must stop matching without a restart.
    write("quorvi.js", "var Module = {};");
    Reply changed = server_.get("/play/quorvi.js", "", {"If-None-Match: " + tag});
    EXPECT_EQ(changed.httpStatus, 200);
    EXPECT_EQ(changed.body, "var Module = {};");
    EXPECT_NE(changed.header("etag"), tag);
}

TEST_F(Play, NothingElseInTheFolderIsServed) {
    write("index.html", "page");
    write("secret.txt", "not for anyone");
    // In turn: a real file outside the build, an encoded slash, an encoded "..", a path below a
    // file, and a name differing only in case.
    for (const char* path : {"/play/secret.txt", "/play/..%2Fsecret.txt", "/play/%2E%2E",
                             "/play/index.html/x", "/play/Index.html"}) {
        Reply f = server_.get(path);
        EXPECT_EQ(f.httpStatus, 404) << path;
        EXPECT_EQ(f.body.find("not for anyone"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace server::testing
