#include "server/service/account_service.h"

#include <spdlog/spdlog.h>

#include "server/rules/game_rules.h"
#include "server/store/store.h"

namespace server {
namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

bool validEmail(std::string_view email) {
    if (email.empty()) return true;  // optional
    if (email.size() > rules::kMaxEmail) return false;
    size_t at = email.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
           email.find_first_of(" \t\r\n<>") == std::string_view::npos;
}

game::LoginResponse refuse(int status, std::string message) {
    game::LoginResponse r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

}  // namespace

AccountService::AccountService(Store& store, Clock clock, HashCost cost)
    : store_(store),
      clock_(std::move(clock)),
      cost_(cost),
      throttle_(rules::kFailedLoginLimit, rules::kFailedLoginWindowSeconds * 1000LL) {}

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

game::LoginResponse AccountService::registerAccount(const game::registeredUser& body) {
    if (!validUsername(body.username)) {
        return refuse(400, "Username must be 3 to 16 letters, digits or _");
    }
    if (body.password.size() < static_cast<size_t>(rules::kMinPassword)) {
        return refuse(400, "Password must be at least 6 characters");
    }
    if (!validEmail(body.email)) return refuse(400, "Please enter a valid e-mail address");

    std::string hash = hashPassword(body.password, cost_);
    std::string token = newToken();
    int64_t nowMs = clock_();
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
        if (!id) {
            taken = true;
            return;
        }
        tx.setHeroLevel(*id, rules::kStartHero, 1);
        tx.addToken(tokenHash(token), *id, now + rules::kTokenDays * kDayMs / 1000);
        if (!body.referrer.empty()) {
            auto referrer = tx.accountByName(body.referrer);
            if (referrer && referrer->id != *id) tx.addFriends(*id, referrer->id);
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

AccountService::Verified AccountService::verify(std::string_view username,
                                                std::string_view password) {
    int64_t nowMs = clock_();
    if (throttle_.blocked(username, nowMs)) {
        return {429, "Too many failed logins. Try again in a minute", 0};
    }
    std::optional<AccountRow> account;
    store_.read([&](StoreTx& tx) { account = tx.accountByName(username); });
    if (!account || !verifyPassword(password, account->passwordHash)) {
        throttle_.failed(username, nowMs);
        return {401, "Wrong username or password", 0};
    }
    throttle_.succeeded(username);
    return {200, "", account->id};
}

game::LoginResponse AccountService::login(const game::loggedUser& body) {
    Verified v = verify(body.username, body.password);
    if (v.status != 200) return refuse(v.status, v.message);
    std::string token = newToken();
    int64_t now = clock_() / 1000;
    store_.write([&](StoreTx& tx) {
        tx.deleteExpiredTokens(now);
        tx.addToken(tokenHash(token), v.playerId, now + rules::kTokenDays * kDayMs / 1000);
        if (!body.deviceId.empty()) {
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
    if (authorization.substr(0, prefix.size()) != prefix) return std::nullopt;
    return authenticateToken(authorization.substr(prefix.size()));
}

std::optional<int64_t> AccountService::authenticateToken(std::string_view token) {
    if (token.empty() || token.size() > 256) return std::nullopt;
    std::string hash = tokenHash(token);
    int64_t now = clock_() / 1000;
    std::optional<int64_t> owner;
    store_.read([&](StoreTx& tx) { owner = tx.tokenOwner(hash, now); });
    return owner;
}

}  // namespace server
