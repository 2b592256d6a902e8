/*
 * Registers accounts, checks logins and turns bearer tokens into player ids. Cheap checks and rate
 * counters come before the slow password hash, and the hash before the store write. The caller
 * gets the token itself, while the store and the in-memory table are keyed by its hash. That table
 * answers repeated authentications without the store, and an epoch counter keeps a store read that
 * overlaps a logout from putting the dropped token back.
 */
#include "server/service/account_service.h"

#include <arpa/inet.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstring>

#include "server/rules/game_rules.h"
#include "server/store/store.h"

namespace server {
namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Keys each counter holds at most: a few megabytes, whatever a flood sends.
constexpr size_t kMaxThrottleKeys = 100000;
constexpr const char* kWrongCredentials = "Wrong username or password";

// Names are unique regardless of case, so a name is counted regardless of case too.
std::string fold(std::string_view name) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A rough shape check, not proof of an address: "a@b" passes, while "@b", "a@" and anything with a
// blank or an angle bracket fail.
bool validEmail(std::string_view email) {
    if (email.empty()) return true;  // optional
    if (email.size() > rules::kMaxEmail) return false;
    size_t at = email.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
           email.find_first_of(" \t\r\n<>") == std::string_view::npos;
}

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
size_t characters(std::string_view text) {
    // For example, "é" is the bytes C3 A9: C3 masked with C0 is C0 and counts, A9 masked is 80 and
    // does not, so the result is 1.
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

game::LoginResponse refuse(int status, std::string message) {
    game::LoginResponse r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

}  // namespace

// The dummy hash is made from a random password with the same cost as real ones, so that checking
// against it takes as long as checking a real account of that cost. Without a counter factory, the
// counts stay in this process.
AccountService::AccountService(Store& store, Clock clock, HashCost cost,
                               int registrationsPerAddress, const RateCounterFactory& counters)
    : store_(store),
      clock_(std::move(clock)),
      cost_(cost),
      registrationsPerAddress_(registrationsPerAddress),
      dummyHash_(hashPassword(randomHex(16), cost)) {
    RateCounterFactory make = counters;
    if (!make) {
        make = [](std::string_view, int limit, int64_t windowMs, size_t maxKeys) {
            return std::make_unique<LocalRateCounter>(limit, windowMs, maxKeys);
        };
    }
    // Windows are passed in milliseconds: 5 failures in 60,000 ms for an address and name
    // together, and 20 in 600,000 ms for an address alone.
    failedByPair_ = make("failed-logins", rules::kFailedLoginLimit,
                         rules::kFailedLoginWindowSeconds * 1000LL, kMaxThrottleKeys);
    failedByAddress_ = make("failed-logins-per-address", rules::kFailedLoginsPerAddress,
                            rules::kFailedLoginsPerAddressWindowSeconds * 1000LL, kMaxThrottleKeys);
    registrations_ = make("registrations", registrationsPerAddress,
                          rules::kRegistrationWindowSeconds * 1000LL, kMaxThrottleKeys);
    // The store reports dropped tokens through these callbacks, which clear the matching cache
    // entries. They capture `this`, so the service must stay alive as long as the store may call
    // them.
    store_.watchTokens([this](const std::string& hash) { forget(hash); }, [this] { forgetAll(); });
}

size_t AccountService::throttleKeys() {
    return failedByPair_->size() + failedByAddress_->size() + registrations_->size();
}

// Only ASCII passes, so the size in bytes is also the number of characters. The explicit ranges
// keep the answer independent of the locale, unlike isalnum.
bool AccountService::validUsername(std::string_view username) {
    if (username.size() < static_cast<size_t>(rules::kMinUsername) ||
        username.size() > static_cast<size_t>(rules::kMaxUsername)) {
        return false;
    }
    for (char c : username) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Validates the input, counts the attempt, looks for the name, hashes, and then creates the
// account, its first hero, its token and a possible friendship in one write. The new player is
// logged in at once through the returned token.
game::LoginResponse AccountService::registerAccount(const game::registeredUser& body,
                                                    std::string_view address) {
    if (!validUsername(body.username)) {
        return refuse(400, "Username must be 3 to 16 letters, digits or _");
    }
    if (characters(body.password) < static_cast<size_t>(rules::kMinPassword)) {
        return refuse(400, "Password must be at least 6 characters");
    }
    if (!validEmail(body.email)) return refuse(400, "Please enter a valid e-mail address");
    if (body.deviceId.size() > static_cast<size_t>(rules::kMaxDeviceId)) {
        return refuse(400, "Device id is too long");
    }

    // Each registration costs a slow hash: one address may not make accounts without end.
    const std::string client = clientKeyOf(address);
    int64_t nowMs = clock_();
    // The attempt is counted before the name is looked up, so one that ends in "already taken"
    // uses up the allowance too. A limit of 0 skips the counter altogether.
    if (registrationsPerAddress_ > 0) {
        if (registrations_->full({client}, nowMs)) {
            return refuse(429, "Too many new accounts from this address. Try again later");
        }
        registrations_->add({client}, nowMs);
    }
    // A taken name is told before the hash is made (the insert below still decides a race).
    bool exists = false;
    store_.read([&](StoreTx& tx) { exists = tx.accountByName(body.username).has_value(); });
    if (exists) return refuse(409, "This username is already taken");

    // Hashed between the read and the write, so that neither transaction stays open during the
    // slow work.
    std::string hash = hashPassword(body.password, cost_);
    std::string token = newToken();
    int64_t now = nowMs / 1000;
    bool taken = false;
    store_.write([&](StoreTx& tx) {
        AccountRow a;
        a.username = body.username;
        a.passwordHash = hash;
        a.email = body.email;
        a.deviceId = body.deviceId;
        a.level = rules::kStartLevel;
        a.xp = rules::kStartXp;
        a.coin = rules::kStartCoin;
        a.gem = rules::kStartGem;
        a.heroName = std::string(rules::kStartHero);
        a.createdAt = now;
        auto id = tx.createAccount(a);
        // No id means that another request took the name after the check above. The flag carries
        // that out of the lambda, and no token or hero is stored.
        if (!id) {
            taken = true;
            return;
        }
        tx.setHeroLevel(*id, rules::kStartHero, 1);
        // Expiry is in seconds: 30 days of 86,400,000 ms, divided by 1000, add 2,592,000 to `now`.
        tx.addToken(tokenHash(token), *id, now + rules::kTokenDays * kDayMs / 1000);
        if (!body.referrer.empty()) {
            auto referrer = tx.accountByName(body.referrer);
            // A referrer whose list is full keeps the new player out of it, not out of the game.
            if (referrer && referrer->id != *id &&
                tx.countFriends(referrer->id) < rules::kMaxFriends)
                tx.addFriends(*id, referrer->id, now * 1000);
        }
    });
    if (taken) return refuse(409, "This username is already taken");
    spdlog::info("account {} registered", body.username);
    game::LoginResponse r;
    r.status = 200;
    r.message = "Welcome to Quorvi";
    r.token = token;
    return r;
}

// Checks a name and password and returns a status, a message and the player's id, which is 0
// unless the status is 200. Both counters are asked before the store and the hash, so a blocked
// client costs neither.
AccountService::Verified AccountService::verify(std::string_view username,
                                                std::string_view password,
                                                std::string_view address) {
    // A name that could never have been registered needs no hash and no count: it is no guess
    // at anyone's password, and counting it would let a flood of made-up names fill memory.
    if (!validUsername(username)) return {401, kWrongCredentials, 0};
    const std::string client = clientKeyOf(address);
    const std::string name = fold(username);
    int64_t nowMs = clock_();
    if (failedByAddress_->full({client}, nowMs)) {
        return {429, "Too many failed logins from this address. Try again later", 0};
    }
    if (failedByPair_->full({client, name}, nowMs)) {
        return {429, "Too many failed logins. Try again in a minute", 0};
    }
    std::optional<AccountRow> account;
    store_.read([&](StoreTx& tx) { account = tx.accountByName(username); });
    // An unknown name is checked against a hash all the same, so that its answer takes as long
    // as a wrong password's and does not tell which names exist.
    const bool right = account ? verifyPassword(password, account->passwordHash)
                               : (verifyPassword(password, dummyHash_), false);
    // Counts the checks against the dummy hash too, but not the attempts refused above.
    ++passwordChecks_;
    // A failure counts twice: the pair slows guessing at one name, the address slows trying many
    // names.
    if (!right) {
        failedByPair_->add({client, name}, nowMs);
        failedByAddress_->add({client}, nowMs);
        return {401, kWrongCredentials, 0};
    }
    // Only this address's count for this name starts again: a right password for one account
    // must not buy more guesses at others.
    failedByPair_->clear({client, name});
    // `account` is set here, since `right` can only be true when a row was found.
    return {200, "", account->id};
}

// Leaves the password and its limits to verify(), then issues a new token. Tokens from earlier
// logins stay valid until they expire or are logged out, so several devices can be signed in
// together.
game::LoginResponse AccountService::login(const game::loggedUser& body, std::string_view address) {
    if (body.deviceId.size() > static_cast<size_t>(rules::kMaxDeviceId)) {
        return refuse(400, "Device id is too long");
    }
    Verified v = verify(body.username, body.password, address);
    if (v.status != 200) return refuse(v.status, v.message);
    std::string token = newToken();
    int64_t now = clock_() / 1000;
    store_.write([&](StoreTx& tx) {
        // Expired rows are cleared out here, as part of a write that is needed anyway.
        tx.deleteExpiredTokens(now);
        tx.addToken(tokenHash(token), v.playerId, now + rules::kTokenDays * kDayMs / 1000);
        if (!body.deviceId.empty()) {
            // The row is written back only when the device has changed, which spares an update on
            // most repeat logins from one device.
            if (auto account = tx.account(v.playerId);
                account && account->deviceId != body.deviceId) {
                account->deviceId = body.deviceId;
                tx.updateAccount(*account);
            }
        }
    });
    game::LoginResponse r;
    r.status = 200;
    r.message = "Welcome back";
    r.token = token;
    return r;
}

std::optional<int64_t> AccountService::authenticate(std::string_view authorization) {
    constexpr std::string_view prefix = "Bearer ";
    // The prefix must match exactly, including case. substr shortens its count for a short header,
    // so an empty one simply compares unequal.
    if (authorization.substr(0, prefix.size()) != prefix) return std::nullopt;
    return authenticateToken(authorization.substr(prefix.size()));
}

// Looks in the cache under a shared lock, so that requests can check tokens side by side, and goes
// to the store only for a hash it does not know. Times are in seconds, and a token is already
// invalid in the second it expires.
std::optional<int64_t> AccountService::authenticateToken(std::string_view token) {
    if (token.empty() || token.size() > 256) return std::nullopt;
    std::string hash = tokenHash(token);
    int64_t now = clock_() / 1000;
    {
        std::shared_lock lock(knownMutex_);
        if (auto it = known_.find(hash); it != known_.end()) {
            if (now < it->second.expiresAt) return it->second.playerId;
            return std::nullopt;
        }
    }
    // Must be read before the store. If this gives 7 and a logout raises it to 8 while the row is
    // being read, remember() sees the difference and does not cache the deleted token.
    const uint64_t epoch = forgetEpoch_.load();
    std::optional<TokenRow> row;
    store_.read([&](StoreTx& tx) { row = tx.token(hash); });
    if (!row) return std::nullopt;
    // An expired row is cached as well, so its next use is refused from memory. Unknown tokens are
    // not cached, which keeps made-up ones from filling the table.
    remember(hash, row->playerId, row->expiresAt, epoch);
    if (now >= row->expiresAt) return std::nullopt;
    return row->playerId;
}

bool AccountService::logout(std::string_view authorization) {
    constexpr std::string_view prefix = "Bearer ";
    if (authorization.substr(0, prefix.size()) != prefix) return false;
    const std::string_view token = authorization.substr(prefix.size());
    if (!authenticateToken(token)) return false;
    const std::string hash = tokenHash(token);
    // Deleted from the store first, then from the cache. The other way round, a request in between
    // could read the row again and cache it after forget() had run.
    store_.write([&](StoreTx& tx) { tx.deleteToken(hash); });
    forget(hash);
    return true;
}

// The epoch goes up even when the hash is not cached, because another thread may have just read
// its row and be about to remember it.
void AccountService::forget(const std::string& hash) {
    std::unique_lock lock(knownMutex_);
    ++forgetEpoch_;
    known_.erase(hash);
}

void AccountService::forgetAll() {
    std::unique_lock lock(knownMutex_);
    ++forgetEpoch_;
    known_.clear();
}

void AccountService::remember(const std::string& hash, int64_t playerId, int64_t expiresAt,
                              uint64_t epoch) {
    // The epoch is compared under the same lock that forget() and forgetAll() raise it under, so
    // no token can be dropped between this check and the insert.
    std::unique_lock lock(knownMutex_);
    if (forgetEpoch_.load() != epoch) return;
    // Emptying the table loses nothing: tokens still valid are read from the store at their next
    // use.
    if (known_.size() >= 100000) known_.clear();  // a bound, not an eviction policy
    known_[hash] = {playerId, expiresAt};
}

}  // namespace server
