#pragma once
// What the player service's endpoint families share: refusals, the one-transaction change of
// a player's row, and the steps that charge boosters and pay a match. Only the service's own
// files (player_*.cpp) include this.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/records/responses.h"
#include "server/rules/game_rules.h"
#include "server/service/player_service.h"
#include "server/store/store.h"

namespace server::player_changes {

inline constexpr int64_t kHourMs = 3600LL * 1000;
inline constexpr int64_t kDayMs = 24 * kHourMs;
inline constexpr std::string_view kFreeBoosterGrant = "free-booster";
inline constexpr std::string_view kAdGoldGrant = "ad-gold";
inline constexpr const char* kLoggedOut = "Please log in again";
// Long enough for the client's retries of a start, too short to replay a match in.
inline constexpr int64_t kRepeatedStartMs = 20 * 1000;

template <class R>
R refusal(int status, std::string message) {
    R r{};
    r.status = status;
    r.message = std::move(message);
    return r;
}

std::map<std::string, int> ownedLevels(StoreTx& tx, int64_t playerId);

struct Refusal {
    int status;
    std::string message;
};
using Outcome = std::optional<Refusal>;  // nothing: go ahead

// One change to a player's row in one write transaction: `change` edits the row (and whatever
// else it writes) or refuses; the changed row is stored and answered with the new profile and
// `message` (which `change` may still change). `keep` sees the reply inside the transaction.
template <class Change>
game::GeneralResponseWithPlayer changePlayer(
    Store& store, int64_t playerId, const std::string& message, Change change,
    const KeepReply<game::GeneralResponseWithPlayer>& keep = {}) {
    using R = game::GeneralResponseWithPlayer;
    R r;
    store.write([&](StoreTx& tx) {
        r = [&] {
            auto a = tx.account(playerId);
            if (!a) return refusal<R>(401, kLoggedOut);
            if (Outcome refused = change(tx, *a))
                return refusal<R>(refused->status, refused->message);
            tx.updateAccount(*a);
            R done;
            done.status = 200;
            done.message = message;
            done.player = PlayerService::toPlayer(tx, *a);
            return done;
        }();
        if (keep) keep(tx, r);
    });
    return r;
}

game::Hero toHero(const rules::HeroDef& def, int playerLevel);
// Hours, two decimals.
float hoursPlayed(double seconds);

// Validates booster ids: each 0..3, none twice across both lists.
std::optional<std::string> boosterProblem(const std::vector<int>& bought,
                                          const std::vector<int>& free);

// Charges bought boosters and grants as many free ones as the hourly limit allows; returns the
// boosters the match gets, or nothing when the gold does not reach.
std::optional<std::vector<int>> takeBoosters(StoreTx& tx, AccountRow& a,
                                             const std::vector<int>& bought,
                                             const std::vector<int>& free, int entryFee,
                                             int64_t nowMs);

struct Payout {
    int newLevel = -1;
    std::vector<std::string> newHeros;
};

// Adds a match result to an account: totals, experience (with level-ups), gold, play time.
Payout pay(AccountRow& a, int winStatus, int coin, int xp, int gem, double seconds);

bool freeGoldReady(const AccountRow& a, int64_t nowMs);
// True when the free gold was taken at a time the clock has not reached: the clock was turned
// back since, or had run ahead then. Its timer then counts from now, so that no wait is ever
// longer than the rule's four hours; the caller stores the row with clampFreeGold's change.
bool freeGoldTakenAhead(const AccountRow& a, int64_t nowMs);
void clampFreeGold(AccountRow& a, int64_t nowMs);

// Gifts of a kind in the window of `windowMs` up to now. Gifts stamped later than now (the
// clock was turned back since) are left out rather than counted for longer than the window.
int grantsWithin(StoreTx& tx, int64_t playerId, std::string_view kind, int64_t nowMs,
                 int64_t windowMs);

// A balance plus an amount, held at the ends of the 64-bit range instead of wrapping: a ledger
// that overflowed would turn a fortune into a debt.
constexpr int64_t addAmounts(int64_t balance, int64_t amount) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(balance, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace server::player_changes
