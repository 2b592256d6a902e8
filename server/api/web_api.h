#pragma once
// The web API under "/api": each endpoint reads its request record, proves the bearer token
// where one is needed, asks the services and writes the reply record. A refusal is HTTP 200
// with the refusal in `status` and `message`, since the client takes any HTTP error for a
// broken connection; HTTP 400 is kept for a body that is not JSON at all.

// The paying POSTs (hero buy and upgrade, shop buy, bot match start and end) honour an
// "Idempotency-Key" header: a repeat of a key is answered with the first reply, paid once
// (idempotent_replies.h).

#include "server/service/clock.h"

namespace server {

class Router;
class AccountService;
class PlayerService;
class Store;

void addWebApiRoutes(Router& router, AccountService& accounts, PlayerService& players, Store& store,
                     Clock clock);

}  // namespace server
