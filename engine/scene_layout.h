// Internal to the engine: a scene layout that extends another one. Two screens that share most
// of their stage (the bot match and the online match) keep one layout and the second names
// only its differences:
//
//     { "extends": "GameWithBot",
//       "remove":  ["botOnly"],                               // objects, wherever they are
//       "rename":  { "GameConnectionWithBot": "GameConnection" },
//       "set":     { "Intro": { "IntroGame": { "gameConnectionWithBot": "GameConnection" } } },
//       "objects": [ { "name": "GameConnection", ... },       // new roots, or children of
//                    { "parent": "Canvas", "name": "waitingText", ... } ],   // a named object
//       "keys":    { "Enter": "playAgainBtn" } }              // added to the base's keys
//
// "set" merges values into the first component of that type on the first object of that
// name (after renaming; a "type" among the values swaps the component for another kind that
// reads the same values). Templates are appended to the base's.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// The base with the extension applied; false (with `error`) when the extension names an
// object or component the base does not have, or a key is of the wrong kind.
bool extendLayout(nlohmann::json& base, const nlohmann::json& extension, std::string* error);

}  // namespace engine
