// The presses a screenshot run makes: "pullBtn@2.5" presses the object "pullBtn" once 2.5 s
// of game time have passed, so a picture can show a running match or an open popup.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tools {

struct ScheduledPress {
    std::string object;
    double seconds = 0;
    friend bool operator==(const ScheduledPress&, const ScheduledPress&) = default;
};

// Nothing when the text is not NAME@SECONDS with a name and a finite, non-negative time.
std::optional<ScheduledPress> parsePress(const std::string& text);

// The presses in the order they fall due (presses at the same time keep their given order).
std::vector<ScheduledPress> inTimeOrder(std::vector<ScheduledPress> presses);

}  // namespace tools
