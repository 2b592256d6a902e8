// How deeply a JSON text nests, measured before it is parsed. Readers of JSON from outside
// (web API replies, request bodies on the local server, settings.json) refuse texts that nest
// deeper than any record does: a reply of a few hundred kilobytes of "[[[[..." would otherwise
// reach code that walks values recursively and run out of stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The deepest record nests four levels (a shop reply's offers with their extra items); the
// limit leaves room for servers that wrap replies without letting a text recurse for long.
inline constexpr int kMaxJsonDepth = 32;

// The reason to refuse `text` ("nested deeper than 32 levels"), or nothing when its objects
// and arrays nest at most `maxDepth` deep. Only counts brackets outside strings; whether the
// text is JSON at all is the parser's business. One pass, no recursion.
std::optional<std::string> jsonNestingProblem(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace game
