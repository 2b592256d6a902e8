/*
 * Each check reads the clock once, turns the address or account id into a counter key, and adds to
 * the counters only when none of those it asks is full, so a refused call is not counted. The
 * constructor builds all three counters through one helper.
 */
#include "server/service/invitation_limits.h"

#include <string>

#include "server/rules/game_rules.h"

namespace server {
namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr size_t kMaxKeys = 100000;

}  // namespace

InvitationLimits::InvitationLimits(Clock clock, const RateCounterFactory& counters)
    : clock_(std::move(clock)) {
    auto make = [&](std::string_view name, int limit, int64_t windowMs) {
        // An empty factory falls back to counters in this process's memory, with the same limit,
        // window and key bound.
        if (counters) return counters(name, limit, windowMs, kMaxKeys);
        return std::unique_ptr<RateCounter>(
            std::make_unique<LocalRateCounter>(limit, windowMs, kMaxKeys));
    };
    views_ = make("invitation-views", rules::kInvitationViewsPerMinute, kMinuteMs);
    byAccount_ = make("befriend-account", rules::kBefriendsPerHour, kHourMs);
    byAddress_ = make("befriend-address", rules::kBefriendsPerHour, kHourMs);
}

bool InvitationLimits::view(std::string_view address) {
    const int64_t now = clock_();
    const std::string client = clientKeyOf(address);
    if (views_->full({client}, now)) return false;
    views_->add({client}, now);
    return true;
}

bool InvitationLimits::befriend(int64_t accountId, std::string_view address) {
    const int64_t now = clock_();
    const std::string client = clientKeyOf(address);
    const std::string account = std::to_string(accountId);
    // Both counters are asked before either is added to, so an attempt refused for its address
    // costs the account nothing, and the reverse.
    if (byAccount_->full({account}, now) || byAddress_->full({client}, now)) return false;
    byAccount_->add({account}, now);
    byAddress_->add({client}, now);
    return true;
}

}  // namespace server
