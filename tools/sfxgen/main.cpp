// sfxgen: synthesises every sound of the game from its recipe and writes NAME.ogg files
// (Ogg Vorbis, 44.1 kHz, mono) into the folder given on the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ogg.h"
#include "recipes.h"

int main(int argc, char** argv) {
    CLI::App cli{"sfxgen: synthesises every sound of the game from its recipe into a folder"};
    std::string output;
    cli.add_option("OUTPUT_DIR", output, "folder for the sound files (made if missing)")
        ->required();
    CLI11_PARSE(cli, argc, argv);
    const std::filesystem::path dir = output;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    for (const auto& group :
         {sfx::effectRecipes(), sfx::voiceRecipes(), sfx::musicRecipes(), sfx::shopRecipes()}) {
        for (const auto& recipe : group) {
            const auto path = dir / (recipe.name + ".ogg");
            // The sounds were WAV files once; one left in an old build would be played instead.
            std::filesystem::remove(dir / (recipe.name + ".wav"), ec);
            if (!sfx::writeOgg(path, recipe.make().samples())) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
