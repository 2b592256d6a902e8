/*
 * Builds request paths and sorts them by two questions: whether a call needs the login token and
 * whether it counts as paying. Both compare the whole path, so a path with anything appended no
 * longer matches its constant.
 */
#include "game/state/web_api/endpoints.h"

namespace game::endpoints {

std::string escapePathSegment(std::string_view segment) {
    // A segment of dots alone, such as "..", would be read as a step in the path, so its dots
    // become %2E; "a.b" keeps its dot.
    const bool onlyDots = !segment.empty() && segment.find_first_not_of('.') == std::string::npos;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size() * 3);
    for (char ch : segment) {
        // Without the unsigned type a byte above 127 could be negative and index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '~' || (c == '.' && !onlyDots);
        if (plain) {
            out += ch;
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes %20.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string playerProfile(std::string_view username) {
    return "/player/" + escapePathSegment(username) + "/profile";
}

bool needsBearer(std::string_view path) {
    return path != kVersionCheck && path != kLogin && path != kRegister;
}

bool isPaying(std::string_view path) {
    return path == kHeroBuy || path == kHeroUpgrade || path == kShopBuy || path == kGameStarted ||
           path == kGameEnded;
}

}  // namespace game::endpoints
