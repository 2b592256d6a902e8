#pragma once
// Accounts: registration, login, and the bearer tokens that every other call proves itself
// with. Password hashing is slow on purpose; the transactions are kept short around it.

#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "server/rules/game_rules.h"
#include "server/service/clock.h"
#include "server/service/credentials.h"
#include "server/service/rate_counter.h"

namespace server {

class Store;

// Guessing is limited per client address (an IPv6 address counts by its /64), never per name
// alone, so that nobody can lock a player out from elsewhere: failed logins per (address, name)
// and per address, and registrations per address. The rules are in server/RULES.md.
class AccountService {
public:
    // `registrationsPerAddress`: new accounts per address and hour; 0 lifts the limit (load
    // tests). `counters` makes the limits' counters (empty: in this process's memory; a
    // cluster's servers share theirs). Tokens that another server of the store deleted are
    // forgotten here as the store tells of them.
    AccountService(Store& store, Clock clock, HashCost cost,
                   int registrationsPerAddress = rules::kRegistrationsPerAddress,
                   const RateCounterFactory& counters = {});

    // `address` is the client's IP address as text.
    game::LoginResponse registerAccount(const game::registeredUser& body, std::string_view address);
    game::LoginResponse login(const game::loggedUser& body, std::string_view address);

    // The player behind an "Authorization" header value ("Bearer <token>"), if the token is
    // known and not expired.
    std::optional<int64_t> authenticate(std::string_view authorization);
    std::optional<int64_t> authenticateToken(std::string_view token);

    // Ends the token of an "Authorization" header value on every server of the store; false
    // when it was not a valid token.
    bool logout(std::string_view authorization);

    // Name and password checked with the same throttle as the login; for the web pages.
    struct Verified {
        int status = 0;  // 200, 401 or 429
        std::string message;
        int64_t playerId = 0;
    };
    Verified verify(std::string_view username, std::string_view password, std::string_view address);

    // True when the text is a valid user name: 3 to 16 letters, digits or "_".
    static bool validUsername(std::string_view username);

    // Password hashes checked so far, for tests and load runs: every login of a name that
    // could exist checks one, whether the name exists or not.
    uint64_t passwordChecks() const { return passwordChecks_; }
    // Keys the login and registration counters hold now (bounded).
    size_t throttleKeys();

private:
    // Kept only when nothing was forgotten since `epoch` was read before the store was asked:
    // a token deleted meanwhile must not come back into the cache.
    void remember(const std::string& hash, int64_t playerId, int64_t expiresAt, uint64_t epoch);
    void forget(const std::string& hash);
    void forgetAll();

    Store& store_;
    Clock clock_;
    HashCost cost_;
    int registrationsPerAddress_;
    std::unique_ptr<RateCounter> failedByPair_;
    std::unique_ptr<RateCounter> failedByAddress_;
    std::unique_ptr<RateCounter> registrations_;
    std::atomic<uint64_t> passwordChecks_{0};
    // Checked for names without an account, so that they take as long as a wrong password.
    const std::string dummyHash_;

    // Tokens already proven, by hash: every authenticated call asks, and a token never changes
    // owner or expiry, so the answer can be kept. The expiry is still checked on each use.
    struct KnownToken {
        int64_t playerId;
        int64_t expiresAt;
    };
    std::shared_mutex knownMutex_;
    std::unordered_map<std::string, KnownToken> known_;
    std::atomic<uint64_t> forgetEpoch_{0};
};

}  // namespace server
