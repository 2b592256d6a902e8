#include "server/api/idempotent_replies.h"

#include <optional>

#include "server/service/kill_points.h"
#include "server/store/store.h"

namespace server {

namespace {

// Holds a (player, key) pair for the length of one request.
class Running {
public:
    Running(std::mutex& m, std::condition_variable& released,
            std::set<std::pair<int64_t, std::string>>& running, std::pair<int64_t, std::string> id)
        : m_(m), released_(released), running_(running), id_(std::move(id)) {
        std::unique_lock lock(m_);
        released_.wait(lock, [&] { return !running_.contains(id_); });
        running_.insert(id_);
    }
    ~Running() {
        {
            std::lock_guard lock(m_);
            running_.erase(id_);
        }
        released_.notify_all();
    }

private:
    std::mutex& m_;
    std::condition_variable& released_;
    std::set<std::pair<int64_t, std::string>>& running_;
    std::pair<int64_t, std::string> id_;
};

}  // namespace

bool IdempotentReplies::validKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

HttpResponse IdempotentReplies::once(int64_t playerId, const std::string& key,
                                     const std::string& route, const HttpRequest& request,
                                     const std::function<HttpResponse(const Keep&)>& handle,
                                     const std::function<HttpResponse()>& reused) {
    kill_points::reach(kill_points::kPayingRequestRead);
    Running hold(mutex_, released_, running_, {playerId, key});
    auto answerKept = [&](const IdempotentReplyRow& kept) {
        if (kept.route != route || kept.requestBody != request.body) return reused();
        HttpResponse again;
        again.body = kept.reply;
        again.apiStatus = kept.apiStatus;
        return again;
    };
    auto keptNow = [&] {
        std::optional<IdempotentReplyRow> kept;
        store_.read([&](StoreTx& tx) { kept = tx.idempotentReply(playerId, key); });
        return kept;
    };
    if (auto kept = keptNow()) return answerKept(*kept);

    const int64_t now = clock_();
    bool prune = false;
    {
        std::lock_guard lock(mutex_);
        if (now - lastPruneMs_ > 60 * 1000) {
            lastPruneMs_ = now;
            prune = true;
        }
    }
    auto write = [&](StoreTx& tx, const HttpResponse& response) {
        tx.addIdempotentReply(
            {playerId, key, route, request.body, response.body, response.apiStatus, now});
        if (prune) tx.deleteIdempotentRepliesBefore(now - kKeptMs);
    };
    bool kept = false;
    const Keep keep = [&](StoreTx& tx, const HttpResponse& response) {
        write(tx, response);
        kept = true;
        kill_points::reach(kill_points::kPayingChangeMade);
    };
    HttpResponse response;
    try {
        response = handle(keep);
    } catch (...) {
        // Another server of the same store ran the same key at the same moment: its reply
        // went in first and ours, with the whole change, was rolled back.
        if (auto first = keptNow()) return answerKept(*first);
        throw;
    }
    // Only answers of the web API are kept; a body that was not even JSON changed nothing.
    if (response.status != 200) return response;
    // A refusal made before any transaction changed nothing either; it is kept on its own.
    if (!kept) store_.write([&](StoreTx& tx) { write(tx, response); });
    kill_points::reach(kill_points::kPayingChangeCommitted);
    return response;
}

}  // namespace server
