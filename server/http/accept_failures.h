#pragma once
// What an accept loop does when accept fails. When descriptors (or kernel buffers) run out,
// accept fails again at once for as long as the shortage lasts, so a loop that retried at once
// would spin and flood the log; it waits instead, and the log gets one line a second at most,
// counting the failures it stands for. Also the process's descriptor limit, raised at start.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace server {

// One line a second at most for a warning that may repeat in a burst; says how many it stands
// for. Not thread-safe: each user keeps its own on one thread or strand.
class WarningEverySecond {
public:
    // True when the warning should be logged now; `repeats` gets the count held back since the
    // last line.
    bool due(std::uint64_t* repeats);

private:
    std::chrono::steady_clock::time_point last_{};
    std::uint64_t held_ = 0;
};

class AcceptFailures {
public:
    // Wait this long after a shortage before accepting again.
    static constexpr std::chrono::milliseconds shortageBackoff{100};

    explicit AcceptFailures(std::string_view who) : who_(who) {}

    // Records a failed accept (not a cancelled one); returns how long to wait before the next
    // accept: zero for a failure of one connection, shortageBackoff for a shortage.
    std::chrono::milliseconds record(const boost::system::error_code& ec);

    static bool isShortage(const boost::system::error_code& ec);

private:
    std::string_view who_;
    WarningEverySecond warning_;
};

// Raises the soft limit on open descriptors to the hard limit and returns the soft limit then
// in force (0 when it cannot be read).
std::size_t raiseDescriptorLimit();
// The soft limit on open descriptors now (0 when it cannot be read).
std::size_t descriptorLimit();

}  // namespace server
