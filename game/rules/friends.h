// How long a friends list may grow and how the server hands it out: the server refuses a
// friendship past the cap and answers a page at a time; the friends screen reads page after
// page until one comes back short.
#pragma once

namespace game::rules {

inline constexpr int kMaxFriends = 500;
inline constexpr int kFriendsPage = 100;

}  // namespace game::rules
