#include "platform/storage/data_directory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace platform {

namespace {

std::optional<std::string>& chosen() {
    static std::optional<std::string> path;
    return path;
}

std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string desktopDefault() {
    // Only the user's home (or XDG data home) is taken from the environment, to find the
    // per-user default; nothing else of the game reads it.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return withSeparator(std::string(xdg) + "/quorvi");
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withSeparator(std::string(home) + "/.local/share/quorvi");
    }
    return withSeparator((std::filesystem::temp_directory_path() / "quorvi").string());
}

}  // namespace

const std::string& dataDirectory() {
    auto& path = chosen();
    if (!path) path = desktopDefault();
    std::error_code ec;
    // The login's token lies in here: only the user may look inside.
    if (std::filesystem::create_directories(*path, ec)) {
        std::filesystem::permissions(*path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    return *path;
}

void setDataDirectory(std::string path) {
    chosen() = withSeparator(std::move(path));
}

}  // namespace platform
