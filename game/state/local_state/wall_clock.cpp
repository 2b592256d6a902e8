/*
 * Reads seconds from an installed source or, when that is empty, from the device's monotonic
 * clock.
 */
#include "game/state/local_state/wall_clock.h"

#include <chrono>
#include <ctime>

namespace game {

namespace {

WallClock::Source& installed() {
    // A function-local static is built on first use, so install() works even during static
    // initialisation.
    static WallClock::Source source;
    return source;
}

double deviceSeconds() {
#if defined(CLOCK_BOOTTIME)
    timespec t{};
    // A failed call falls through to steady_clock.
    if (clock_gettime(CLOCK_BOOTTIME, &t) == 0)
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

double WallClock::now() {
    const Source& source = installed();
    return source ? source() : deviceSeconds();
}

void WallClock::install(Source source) {
    installed() = std::move(source);
}

}  // namespace game
