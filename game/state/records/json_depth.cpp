/*
 * Tracks bracket depth in one pass and stops at the first bracket that goes past the limit.
 */
#include "game/state/records/json_depth.h"

namespace game {

std::optional<std::string> jsonNestingProblem(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With a limit of 2, "[[1]]" passes and "[[[" is refused at its third bracket.
                if (++depth > maxDepth)
                    return "nested deeper than " + std::to_string(maxDepth) + " levels";
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace game
