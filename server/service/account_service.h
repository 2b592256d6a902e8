#pragma once
// Accounts: registration, login, and the bearer tokens that every other call proves itself
// with. Password hashing is slow on purpose; the transactions are kept short around it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/state/records/request_bodies.h"
#include "game/state/records/responses.h"
#include "server/service/clock.h"
#include "server/service/credentials.h"
#include "server/service/login_throttle.h"

namespace server {

class Store;

class AccountService {
public:
    AccountService(Store& store, Clock clock, HashCost cost);

    game::LoginResponse registerAccount(const game::registeredUser& body);
    game::LoginResponse login(const game::loggedUser& body);

    // The player behind an "Authorization" header value ("Bearer <token>"), if the token is
    // known and not expired.
    std::optional<int64_t> authenticate(std::string_view authorization);
    std::optional<int64_t> authenticateToken(std::string_view token);

    // Name and password checked with the same throttle as the login; for the web pages.
    struct Verified {
        int status = 0;  // 200, 401 or 429
        std::string message;
        int64_t playerId = 0;
    };
    Verified verify(std::string_view username, std::string_view password);

    // True when the text is a valid user name: 3 to 16 letters, digits or "_".
    static bool validUsername(std::string_view username);

private:
    Store& store_;
    Clock clock_;
    HashCost cost_;
    LoginThrottle throttle_;
};

}  // namespace server
