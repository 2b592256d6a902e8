#include "server/api/idempotent_replies.h"

#include <optional>
#include <stdexcept>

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
        // wait() gives up the lock while it sleeps and checks the set again on waking, so two
        // waiters cannot both claim the pair.
        released_.wait(lock, [&] { return !running_.contains(id_); });
        running_.insert(id_);
    }
    ~Running() {
        {
            std::lock_guard lock(m_);
            running_.erase(id_);
        }
        // Waiters for different pairs share this condition variable; waking just one could pick a
        // thread whose pair is still taken.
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
    // Another server of the same store may run a copy of the request at the same moment: the
    // copy whose reply goes in second is rolled back whole, change and all, and answers the
    // first one's reply.
    struct AnsweredElsewhere {};
    auto write = [&](StoreTx& tx, const HttpResponse& response) {
        if (!tx.addIdempotentReply(
                {playerId, key, route, request.body, response.body, response.apiStatus, now}))
            throw AnsweredElsewhere{};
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
        // A refusal made before any transaction changed nothing; it is kept on its own. (A
        // body that was not even JSON changed nothing either, and is not kept.)
        if (response.status == 200 && !kept)
            store_.write([&](StoreTx& tx) { write(tx, response); });
    } catch (const AnsweredElsewhere&) {
        if (auto first = keptNow()) return answerKept(*first);
        throw std::runtime_error("a kept reply went missing");
    }
    if (response.status != 200) return response;
    kill_points::reach(kill_points::kPayingChangeCommitted);
    return response;
}

}  // namespace server
