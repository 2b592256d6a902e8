#pragma once
// Repeats of paying requests. A client sends an "Idempotency-Key" header with every paying
// POST and keeps it across its retries; the first request with a key runs and its reply is
// kept in the store, and every repeat of the same key by the same player gets that reply
// again without running anything, however late it comes (within kKeptMs). Requests with one
// key are run one at a time, so two copies arriving together are still paid once.
//
// The reply is kept in the same transaction as the change it answers (the request's handler
// gets a `Keep` to call inside it), so a crash at any moment leaves either both or neither: a
// repeat after a restart is answered with the kept reply, or runs as the first request did.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "server/http/http_types.h"
#include "server/service/clock.h"

namespace server {

class Store;
class StoreTx;

class IdempotentReplies {
public:
    static constexpr int64_t kKeptMs = 24LL * 60 * 60 * 1000;

    IdempotentReplies(Store& store, Clock clock) : store_(store), clock_(std::move(clock)) {}

    // Letters, digits, '-' and '_', 1 to 64 of them (a UUID fits).
    static bool validKey(std::string_view key);

    // Writes the reply inside the transaction of the change it answers.
    using Keep = std::function<void(StoreTx&, const HttpResponse&)>;

    // The reply to `request` by `playerId` under `key`: `handle(keep)`'s for the first request,
    // the kept one for a repeat. A key already used for another route or body gets `reused`.
    // A handler that answers without a transaction (a refusal before any change) need not
    // call `keep`: its reply is then kept on its own.
    HttpResponse once(int64_t playerId, const std::string& key, const std::string& route,
                      const HttpRequest& request,
                      const std::function<HttpResponse(const Keep&)>& handle,
                      const std::function<HttpResponse()>& reused);

private:
    Store& store_;
    Clock clock_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::pair<int64_t, std::string>> running_;
    int64_t lastPruneMs_ = 0;
};

}  // namespace server
