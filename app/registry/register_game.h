// The one place where the game's scenes and components are made known to an engine. The app,
// the scene viewer and the screenshot tool all call it, so that each of them sees the same
// game. Each area of the game adds its own registration call here.
#pragma once

#include <filesystem>

namespace engine {
class Engine;
}

namespace game {

struct GameOptions {
    // Where the game's save files live; empty: the game's own private data directory. The
    // tools and `quorvi --data-dir` set it.
    std::filesystem::path dataDir;
};

// The scene the game opens first.
const char* firstScene();

void registerGame(engine::Engine& engine, const GameOptions& options = {});

}  // namespace game
