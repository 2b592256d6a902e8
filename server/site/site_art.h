#pragma once
// The game's own pictures that the web site shows, built into the server from content/art so
// that a page needs nothing from outside it.

#include <string_view>

namespace server::site_art {

std::string_view logoSvg();  // content/art/ui/logo.svg
std::string_view heroSvg();  // content/art/heroes/boy/full.svg

}  // namespace server::site_art
