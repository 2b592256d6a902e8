// Where content files are looked up: a list of directories searched in order. By default the
// source tree's content/, the build tree's generated content (sounds made at build time) and a
// content/ folder beside the executable.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ContentPaths {
public:
    // The default list (see above); directories that do not exist are left out.
    static ContentPaths defaults();

    ContentPaths() = default;
    explicit ContentPaths(std::vector<std::filesystem::path> dirs) : dirs_(std::move(dirs)) {}

    void addFront(std::filesystem::path dir);
    void addBack(std::filesystem::path dir);
    const std::vector<std::filesystem::path>& dirs() const { return dirs_; }

    // The first existing file `relative` ("scenes/Game.json") in the directories. Names that
    // climb out of a content directory ("../x", absolute paths) are refused.
    std::optional<std::filesystem::path> find(std::string_view relative) const;
    std::optional<std::string> readText(std::string_view relative) const;
    // The first of several names in one directory, directory by directory: a folder that comes
    // first wins with any of them ("audio/click.ogg" or "audio/click.wav").
    std::optional<std::filesystem::path> findFirstOf(
        std::initializer_list<std::string_view> relatives) const;

private:
    std::vector<std::filesystem::path> dirs_;
};

}  // namespace engine
