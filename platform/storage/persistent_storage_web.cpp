// The data directory on IndexedDB (the browser's IDBFS) for the browser build.
#include <emscripten.h>

#include <memory>
#include <utility>

#include "platform/storage/persistent_storage.h"

namespace {

using Ready = std::function<void(bool)>;

// `ready` crosses into JavaScript as a bare address. Each path below hands it back to
// _quorvi_persistent_loaded once: a second call would use freed memory, and no call would leave
// the caller waiting.
EM_JS(void, quorvi_mount_persistent, (const char* directory, void* ready), {
    var path = UTF8ToString(directory);
    try {
        FS.mkdirTree(path);
        // The mounted directory starts empty; the syncfs(true) below fills it from IndexedDB.
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn("quorvi: the browser's storage cannot be mounted: " + e);
        _quorvi_persistent_loaded(ready, 0);
        return;
    }
    FS.syncfs(
        true, function(err) {
            if (err) console.warn("quorvi: the browser's storage cannot be read: " + err);
            _quorvi_persistent_loaded(ready, err ? 0 : 1);
        });
});

EM_JS(void, quorvi_persist, (), {
    var p = Module.quorviPersist || (Module.quorviPersist = {running : false, again : false});
    if (p.running) {
        // Three writes during one copy set this flag three times but cause one further copy, which
        // picks up all of them.
        p.again = true;
        return;
    }
    p.running = true;
    var run = function() {
        FS.syncfs(
            false, function(err) {
                if (err) console.warn("quorvi: saving to the browser's storage failed: " + err);
                if (p.again) {
                    p.again = false;
                    run();
                } else {
                    p.running = false;
                }
            });
    };
    run();
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void quorvi_persistent_loaded(void* ready, int loaded) {
    // Takes back what loadPersistentStorage allocated, so the callback is freed even if it throws.
    std::unique_ptr<Ready> callback(static_cast<Ready*>(ready));
    (*callback)(loaded != 0);
}

namespace platform {

void loadPersistentStorage(const std::string& directory, std::function<void(bool)> ready) {
    std::string path = directory;
    // "/data//" becomes "/data", while "/" alone stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    quorvi_mount_persistent(path.c_str(), new Ready(std::move(ready)));
}

void persistWrites() {
    quorvi_persist();
}

}  // namespace platform
