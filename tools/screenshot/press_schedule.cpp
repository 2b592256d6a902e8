/*
 * Turns NAME@SECONDS texts into presses and sorts them by time; on bad text the parser returns
 * nothing and leaves the message to its caller.
 */
#include "press_schedule.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tools {

std::optional<ScheduledPress> parsePress(const std::string& text) {
    // The last '@' splits the text, so "a@b@2" presses "a@b".
    auto at = text.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == text.size()) return std::nullopt;
    double seconds = 0;
    const char* first = text.data() + at + 1;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, seconds);
    // Parsing stops at the "s" of "2s" without an error, hence the test that it reached the end.
    if (error != std::errc() || end != last || !std::isfinite(seconds) || seconds < 0) {
        return std::nullopt;
    }
    return ScheduledPress{text.substr(0, at), seconds};
}

std::vector<ScheduledPress> inTimeOrder(std::vector<ScheduledPress> presses) {
    std::stable_sort(presses.begin(), presses.end(),
                     [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    return presses;
}

}  // namespace tools
