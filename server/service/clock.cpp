/*
 * Reads wall time, so values can step backwards when the system's clock is set.
 */
#include "server/service/clock.h"

#include <chrono>

namespace server {

Clock systemClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

}  // namespace server
