/*
 * Limits accept warnings, picks the pause before the next accept, and reads or raises the soft
 * descriptor limit. A failure whose log line is held back still gets its wait.
 */
#include "server/http/accept_failures.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <boost/asio/error.hpp>
#include <cerrno>

namespace server {

bool WarningEverySecond::due(std::uint64_t* repeats) {
    const auto now = std::chrono::steady_clock::now();
    // A zero last_ means nothing was logged yet, so the first call is due. Held calls leave last_
    // alone: calls at 0, 0.4, 0.8 and 1.1 s give a line, two held, then a line with repeats 2.
    if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < std::chrono::seconds(1)) {
        ++held_;
        return false;
    }
    last_ = now;
    if (repeats) *repeats = held_;
    held_ = 0;
    return true;
}

bool AcceptFailures::isShortage(const boost::system::error_code& ec) {
    // Error numbers have meaning only within their category, so an equal value from another one is
    // no shortage.
    if (ec.category() != boost::system::system_category()) return false;
    switch (ec.value()) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return true;
        default:
            return false;
    }
}

std::chrono::milliseconds AcceptFailures::record(const boost::system::error_code& ec) {
    std::uint64_t repeats = 0;
    if (warning_.due(&repeats)) {
        if (repeats > 0) {
            spdlog::warn("{}: accept failed: {} ({} more failures not logged)", who_, ec.message(),
                         repeats);
        } else {
            spdlog::warn("{}: accept failed: {}", who_, ec.message());
        }
    }
    return isShortage(ec) ? shortageBackoff : std::chrono::milliseconds(0);
}

std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // When raising fails, limit keeps the old soft value, which is then returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t descriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    // No limit becomes SIZE_MAX, so callers can compare and subtract without a special case.
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace server
