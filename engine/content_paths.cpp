/*
 * Resolves relative content names against an ordered directory list, where an earlier directory
 * hides the same name in later ones. A lookup screens the name first, then probes the disk anew,
 * so a file added while running is found by the next call. Refused, absent and unopenable files
 * all come back as an empty optional.
 */
#include "engine/content_paths.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace {

std::filesystem::path executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

// Content names are relative and stay inside their directory.
bool safeRelative(std::string_view relative) {
    if (relative.empty()) return false;
    std::filesystem::path p{std::string(relative)};
    if (p.is_absolute() || p.has_root_name()) return false;
    // Compared part by part: "a..b/c.json" passes, while "a/../b.json" is refused although it
    // would stay inside.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

ContentPaths ContentPaths::defaults() {
    ContentPaths paths;
    std::error_code ec;
    for (std::filesystem::path dir :
         {std::filesystem::path(QUORVI_CONTENT_DIR),
          std::filesystem::path(QUORVI_GENERATED_CONTENT_DIR), executableDir() / "content"}) {
        if (!dir.empty() && std::filesystem::is_directory(dir, ec)) paths.addBack(dir);
    }
    return paths;
}

void ContentPaths::addFront(std::filesystem::path dir) {
    dirs_.insert(dirs_.begin(), std::move(dir));
}
void ContentPaths::addBack(std::filesystem::path dir) {
    dirs_.push_back(std::move(dir));
}

std::optional<std::filesystem::path> ContentPaths::find(std::string_view relative) const {
    if (!safeRelative(relative)) return std::nullopt;
    std::error_code ec;
    for (const auto& dir : dirs_) {
        auto candidate = dir / std::string(relative);
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ContentPaths::findFirstOf(
    std::initializer_list<std::string_view> relatives) const {
    std::error_code ec;
    // Directories form the outer loop: for click.ogg and click.wav, the first directory's
    // click.wav beats the second's click.ogg.
    for (const auto& dir : dirs_) {
        for (std::string_view relative : relatives) {
            if (!safeRelative(relative)) continue;
            auto candidate = dir / std::string(relative);
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ContentPaths::readText(std::string_view relative) const {
    auto path = find(relative);
    if (!path) return std::nullopt;
    // Binary mode hands the bytes over unchanged, without newline translation.
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file inserts nothing here and yields an empty string, distinct from the empty
    // optional of a failed lookup.
    text << in.rdbuf();
    return text.str();
}

}  // namespace engine
