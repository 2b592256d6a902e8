#pragma once
// A test hook for crashes at exact moments: a server started with `--kill-at NAME` kills itself
// with SIGKILL (as the kernel or a power cut would) the first time a request reaches the point
// of that name, so that a test can start it again and send the same request once more. Points
// cost one relaxed load when no point is armed. The names are in server/README.md.

#include <string>
#include <string_view>

namespace server::kill_points {

// A paying request authenticated and about to run (nothing changed yet).
inline constexpr std::string_view kPayingRequestRead = "paying-request-read";
// Inside the paying request's transaction: the change and its kept reply written, not yet
// committed.
inline constexpr std::string_view kPayingChangeMade = "paying-change-made";
// The transaction committed, the reply not yet sent.
inline constexpr std::string_view kPayingChangeCommitted = "paying-change-committed";
// The game server's entry charge of one player: made inside its transaction, and committed.
inline constexpr std::string_view kOnlineChargeMade = "online-charge-made";
inline constexpr std::string_view kOnlineChargeCommitted = "online-charge-committed";

// Arms the point of that name; the empty name disarms. Call before the server starts.
void arm(std::string name);
// Kills the process when `name` is the armed point.
void reach(std::string_view name);

}  // namespace server::kill_points
