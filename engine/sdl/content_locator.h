// How the SDL backend finds its files: a path relative to the content folders
// ("art/ui/button.svg", "audio/click.wav") becomes a file on disk, or nothing when no content
// folder holds it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine::sdl {

using ContentLocator = std::function<std::optional<std::string>(const std::string& relative)>;

}  // namespace engine::sdl
