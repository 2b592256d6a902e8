// Builds and sends web API requests and reads their replies into records.
//
// Every request goes to Config.mainUrl + path; every endpoint but the three before a login
// carries "Authorization: Bearer <stored token>"; a body is the record as JSON with
// "Content-Type: application/json". The reply text is read as the endpoint's reply record and
// handed to `onReply` whatever its `status`: callers test `reply.ok()` (status 200) before
// using the other fields. A transport failure, an HTTP error status or a reply that is not
// the record's JSON goes to `onError` instead. Exactly one of the two runs, on the main thread.
//
//   WebApi::post<MatchFinishedResponse>(endpoints::kGameEnded,
//       GameResultData{battleId, winStatus}, onReply, onError, kRetryThreeTimes);
//
// A paying POST (endpoints::isPaying) also carries "Idempotency-Key": a fresh key per call,
// the same on each of its retries.
//
// The token is never logged: the HTTP client logs method, address and status only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/state/records/json_text.h"
#include "game/state/web_api/endpoints.h"
#include "platform/http/http_client.h"

namespace game {

struct Retry {
    int count = 0;
    double delaySeconds = 0;
};
inline constexpr Retry kNoRetry{};
inline constexpr Retry kRetryThreeTimes{3, 3};      // start-up, match result
inline constexpr Retry kRetryThreeTimesFast{3, 2};  // match request from the main menu

struct WebApiError {
    std::string message;
};

class WebApi {
public:
    template <class Reply>
    using OnReply = std::function<void(Reply)>;
    using OnError = std::function<void(WebApiError)>;

    // The client every request goes through; the app installs one built on the frame's
    // completion queue. Without one, requests fail at once through onError.
    static void setClient(std::shared_ptr<platform::HttpClient> client);
    static std::shared_ptr<platform::HttpClient> client();

    template <class Reply>
    static void get(const std::string& path, OnReply<Reply> onReply, OnError onError,
                    Retry retry = kNoRetry) {
        auto onText = reader(std::move(onReply), onError);
        send(false, path, std::nullopt, std::move(onText), std::move(onError), retry);
    }

    template <class Reply, class Body>
    static void post(const std::string& path, const Body& body, OnReply<Reply> onReply,
                     OnError onError, Retry retry = kNoRetry) {
        auto onText = reader(std::move(onReply), onError);
        send(true, path, toJsonText(body), std::move(onText), std::move(onError), retry);
    }

    // The request as it would be sent (for the sender and for tests).
    static platform::HttpRequest buildRequest(const std::string& path,
                                              std::optional<std::string> jsonBody, Retry retry);

private:
    using OnText = std::function<void(std::string path, std::string text)>;

    template <class Reply>
    static OnText reader(OnReply<Reply> onReply, OnError onError) {
        return [onReply = std::move(onReply), onError = std::move(onError)](std::string path,
                                                                            std::string text) {
            std::string why;
            if (auto reply = fromJsonText<Reply>(text, &why)) {
                if (onReply) onReply(std::move(*reply));
            } else {
                unreadable(path, why, onError);
            }
        };
    }

    static void unreadable(const std::string& path, const std::string& why, const OnError& onError);
    static void send(bool post, const std::string& path, std::optional<std::string> jsonBody,
                     OnText onText, OnError onError, Retry retry);
};

}  // namespace game
