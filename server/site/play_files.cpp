/*
 * Answers requests under /play/ from an in-memory copy of the browser build. A request's name is
 * looked up in a fixed table, load() brings the cached copy up to date with the disk, and serve()
 * picks the plain or the gzipped bytes and answers 304 when the client already holds them. Cached
 * files are immutable and shared by pointer, so a response can go on using one while a newer
 * version takes its slot. The mutex guards the map of slots, and the route's handler keeps the
 * cache alive.
 */
#include "server/site/play_files.h"

#include <spdlog/spdlog.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "server/http/router.h"
#include "server/site/web_site.h"

namespace server {
namespace {

struct Kind {
    std::string_view name;
    std::string_view contentType;
};

// The whole build; nothing else in the folder is ever served.
constexpr std::array<Kind, 4> kFiles{{
    {"index.html", "text/html; charset=utf-8"},
    {"quorvi.js", "text/javascript; charset=utf-8"},
    // Browsers compile a wasm file while it streams in only with its own type.
    {"quorvi.wasm", "application/wasm"},
    {"quorvi.data", "application/octet-stream"},
}};

// Names match exactly, case included. A null result becomes a 404 before any path is built, so a
// request's own text never reaches the file system.
const Kind* kindOf(std::string_view name) {
    for (const Kind& k : kFiles)
        if (k.name == name) return &k;
    return nullptr;
}

std::optional<std::string> gzip(const std::string& plain) {
    z_stream z{};
    // 15 window bits plus 16: the gzip wrapper that Content-Encoding: gzip means.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives the largest size the output can take, so one deflate call with Z_FINISH
    // has room for everything. It needs the initialised stream, because the wrapper counts too.
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    // Cuts the buffer from the bound to the bytes really written. deflateEnd follows before the
    // result is checked, so that a failed run also frees zlib's state.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

bool acceptsGzip(std::string_view acceptEncoding) {
    // "gzip", "gzip;q=0.8", "deflate, gzip"; a "gzip;q=0" refuses it.
    for (std::size_t at = 0; at < acceptEncoding.size();) {
        std::size_t comma = acceptEncoding.find(',', at);
        if (comma == std::string_view::npos) comma = acceptEncoding.size();
        std::string_view item = acceptEncoding.substr(at, comma - at);
        at = comma + 1;
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        // Without a semicolon semi is npos, and substr(0, npos) takes the whole item as the
        // coding.
        const std::size_t semi = item.find(';');
        std::string_view coding = item.substr(0, semi);
        while (!coding.empty() && coding.back() == ' ')
            coding.remove_suffix(1);
        if (coding != "gzip") continue;
        if (semi == std::string_view::npos) return true;
        std::string_view params = item.substr(semi + 1);
        const std::size_t q = params.find("q=");
        if (q == std::string_view::npos) return true;
        // Any character other than 0 and the point makes the weight positive: "0.8" is accepted
        // because of its 8, while "0" and "0.000" are refused. The first gzip item decides; later
        // ones are not read.
        return params.substr(q + 2).find_first_not_of("0.") != std::string_view::npos;
    }
    return false;
}

// One file of the build as it was when last read.
struct Loaded {
    // Time and size together are the stamp that load() compares with the disk to tell whether this
    // copy is still current.
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::string plain;
    std::string gzipped;  // empty when compressing did not pay off
    std::string etag;     // of the plain bytes; the gzipped ones carry it with "-gz"
};

class PlayFiles {
public:
    explicit PlayFiles(std::filesystem::path dir) : dir_(std::move(dir)) {}

    HttpResponse serve(const HttpRequest& request, std::string_view name) {
        const Kind* kind = kindOf(name.empty() ? "index.html" : name);
        if (!kind) return notFound();
        std::shared_ptr<const Loaded> file = load(kind->name);
        if (!file) return notBuilt();

        // The two encodings need different tags, since their bytes differ. Vary tells caches in
        // between to keep them apart by Accept-Encoding.
        const bool gz = !file->gzipped.empty() && acceptsGzip(request.acceptEncoding);
        const std::string etag = gz ? "\"" + file->etag + "-gz\"" : "\"" + file->etag + "\"";
        HttpResponse response;
        response.contentType = std::string(kind->contentType);
        response.cacheControl = "no-cache";
        response.headers = {{"ETag", etag}, {"Vary", "Accept-Encoding"}};
        // The 304 repeats ETag and Vary but has no body, so Content-Encoding is added only after
        // this point.
        if (request.ifNoneMatch == etag) {
            response.status = 304;
            return response;
        }
        if (gz) response.headers.emplace_back("Content-Encoding", "gzip");
        response.body = gz ? file->gzipped : file->plain;
        return response;
    }

private:
    std::shared_ptr<const Loaded> load(std::string_view name) {
        const std::filesystem::path path = dir_ / std::string(name);
        std::error_code ec;
        // The stamp is taken before the bytes are read. If the file changes in between, the new
        // bytes are kept under the old stamp, and the next request sees a difference and reads
        // again.
        const auto modified = std::filesystem::last_write_time(path, ec);
        if (ec) return nullptr;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec) return nullptr;
        // Held through reading and compressing, so simultaneous first requests do the work once;
        // requests for the other files wait meanwhile.
        std::lock_guard lock(mutex_);
        auto& slot = files_[std::string(name)];
        if (slot && slot->modified == modified && slot->size == size) return slot;

        auto file = std::make_shared<Loaded>();
        std::ifstream in(path, std::ios::binary);
        file->plain.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be opened is neither good nor at its end. Returning here leaves
        // the slot as it was, so an earlier copy stays in the map although this request gets none.
        if (!in.good() && !in.eof()) return nullptr;
        file->modified = modified;
        file->size = size;
        char tag[32];
        // Size and hash in hex: a file of 255 bytes has a tag that starts with "ff-". serve() adds
        // the quotes and the "-gz".
        std::snprintf(tag, sizeof tag, "%zx-%zx", file->plain.size(),
                      std::hash<std::string>{}(file->plain));
        file->etag = tag;
        if (auto packed = gzip(file->plain); packed && packed->size() < file->plain.size())
            file->gzipped = std::move(*packed);
        spdlog::info("play: {} ({} bytes, {} gzipped)", path.string(), file->plain.size(),
                     file->gzipped.size());
        slot = file;
        return slot;
    }

    HttpResponse notFound() const {
        HttpResponse response;
        response.status = 404;
        response.contentType = "text/plain; charset=utf-8";
        response.body = "Not found";
        return response;
    }

    // Sent when any of the four files cannot be read, not only the page.
    HttpResponse notBuilt() const {
        HttpResponse response;
        response.status = 404;
        response.contentType = "text/html; charset=utf-8";
        response.body =
            "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
            "name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Quorvi"
            "</title></head><body><h1>Quorvi in the browser</h1><p>This server has no browser "
            "build of the game yet. Build it with <code>scripts/web</code>, or start the server "
            "with <code>--play-dir</code> naming the folder of one (looked for in " +
            escapeHtml(dir_.string()) + ").</p></body></html>";
        return response;
    }

    std::filesystem::path dir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Loaded>> files_;
};

}  // namespace

void addPlayRoutes(Router& router, std::filesystem::path buildDir) {
    auto files = std::make_shared<PlayFiles>(std::move(buildDir));
    // Relative links on a page resolve inside /play/ only when its address ends in the slash,
    // hence the redirect.
    router.add("GET", "/play", [](const HttpRequest&, const PathParams&) {
        HttpResponse response;
        response.status = 301;
        response.contentType = "text/plain; charset=utf-8";
        response.headers = {{"Location", "/play/"}};
        response.body = "/play/";
        return response;
    });
    // An empty name after the slash means index.html.
    router.add("GET", "/play/{}", [files](const HttpRequest& request, const PathParams& params) {
        return files->serve(request, params.at(0));
    });
}

}  // namespace server
