#pragma once
// The limits of the invitation pages (server/RULES.md, "Ranking and friends"): how often one
// address may open an invitation or look up its inviter, and how many friendships one account
// and one address may make an hour. They keep anyone from reading the list of names through
// the pages or filling a player's friends list from a few machines. The counters are local or
// shared by a cluster's servers, like the login limits.

#include <cstdint>
#include <memory>
#include <string_view>

#include "server/service/clock.h"
#include "server/service/rate_counter.h"

namespace server {

class InvitationLimits {
public:
    InvitationLimits(Clock clock, const RateCounterFactory& counters = {});

    // Counts one view of an invitation (or one look-up of its inviter) from `address`; false
    // when the address has had its views for this minute.
    bool view(std::string_view address);
    // Counts one friendship tried by `accountId` from `address`; false when either had its
    // friendships for this hour.
    bool befriend(int64_t accountId, std::string_view address);

private:
    Clock clock_;
    std::unique_ptr<RateCounter> views_;
    std::unique_ptr<RateCounter> byAccount_;
    std::unique_ptr<RateCounter> byAddress_;
};

}  // namespace server
