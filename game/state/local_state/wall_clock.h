// The clock behind every countdown that mirrors a time of the server (the shop's offer and
// free gold): seconds on a monotonic clock that keeps running while the game is paused, in the
// background or asleep (the boot-time clock where the system has one), and that a change of the
// system's date or time does not move, so setting the phone's clock forward gains nothing.
// Game time would not do: it stops with the frames and is held to 0.1 s a frame.
//
// Tests put in a clock of their own and move it without running a frame.
#pragma once

#include <functional>

namespace game {

class WallClock {
public:
    using Source = std::function<double()>;
    // Seconds since some fixed point of this run.
    static double now();
    // `source` replaces the device's clock; an empty one puts the device's back.
    static void install(Source source);
};

}  // namespace game
