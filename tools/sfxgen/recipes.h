#pragma once
// The recipe of every sound the game plays, by the name the game loads it by.
#include <functional>
#include <string>
#include <vector>

#include "synth.h"

namespace sfx {

struct Recipe {
    std::string name;
    std::function<Buffer()> make;
};

std::vector<Recipe> effectRecipes();
std::vector<Recipe> voiceRecipes();
std::vector<Recipe> musicRecipes();
std::vector<Recipe> shopRecipes();

}  // namespace sfx
