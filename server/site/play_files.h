#pragma once
// The browser build of the game (scripts/web) under /play/, on the same origin as the web API
// and the game server, so that the page reaches both without any cross-origin rules.
//
// Serves only the build's own four files (the page, its script, the wasm and the data), read
// from the folder when first asked for and again whenever they change on disk. Each goes out
// gzip-compressed to a client that accepts it, with an ETag: the browser keeps its copy and
// asks again on the next visit ("no-cache"), and an unchanged file costs only a 304. Without a
// build in the folder, /play/ says how to make one.

#include <filesystem>

namespace server {

class Router;

void addPlayRoutes(Router& router, std::filesystem::path buildDir);

}  // namespace server
