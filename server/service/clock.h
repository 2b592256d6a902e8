#pragma once
// The server's notion of now, in unix milliseconds. Injected so that tests can move time
// (free gold coming back, battle minimum length, token expiry) without waiting.

#include <cstdint>
#include <functional>

namespace server {

using Clock = std::function<int64_t()>;

Clock systemClock();

}  // namespace server
