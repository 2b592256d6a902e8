/*
 * Supplies the version, a lasting device id and the program's directory, and passes browser and
 * quit requests on to hooks. The hooks are process-wide, and setting one replaces the one before.
 * Until one is set, a request only prints a line to stderr.
 */
#include "platform/device/device.h"

#include <cstdio>
#include <random>

#include "platform/storage/data_directory.h"
#include "platform/storage/file_store.h"

namespace platform {

namespace {

std::function<void(const std::string&)>& openUrlHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::function<void()>& quitHook() {
    static std::function<void()> hook;
    return hook;
}

// The whole text must match, so a shortened file, upper-case digits or even a trailing newline
// make deviceId() replace the id.
bool isDeviceId(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string newDeviceId() {
    std::random_device rd;
    std::string id;
    // Four 32-bit draws, each padded to eight digits: 0xAB becomes "000000ab". Without the padding
    // an id could come out shorter than 32 digits and fail isDeviceId() on the next run.
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rd()));
        id += part;
    }
    return id;
}

}  // namespace

std::string applicationVersion() {
    return QUORVI_VERSION;
}

std::string deviceId() {
    const std::string path = dataDirectory() + "device.id";
    if (auto stored = readWholeFile(path); stored && isDeviceId(*stored)) return *stored;
    std::string id = newDeviceId();
    writeFileAtomically(path, id);
    return id;
}

void setOpenUrlHook(std::function<void(const std::string&)> hook) {
    openUrlHook() = std::move(hook);
}

void openUrl(const std::string& url) {
    if (openUrlHook()) {
        openUrlHook()(url);
    } else {
        std::fprintf(stderr, "open address requested without a browser: %s\n", url.c_str());
    }
}

void setQuitHook(std::function<void()> hook) {
    quitHook() = std::move(hook);
}

void quitApplication() {
    if (quitHook()) {
        quitHook()();
    } else {
        std::fprintf(stderr, "quit requested without a backend\n");
    }
}

std::filesystem::path executableDirectory() {
    std::error_code ec;
    // On Linux this link points at the running program. Where it cannot be read, the working
    // directory is used instead; the error_code forms report failure without throwing.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace platform
