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
// `pay` is how a screen sends a paying request: a reply that does not come (no answer in time,
// the connection lost after sending, a 5xx) is asked for again with the same key a few times
// within the PayingPolicy, and the server answers a repeated key with its first answer, paid
// once. When the outcome stays unknown the key is kept for this run: the same request sent
// again (same path, same body) carries it again, so a press of the same button after a lost
// reply is still paid once. paying_request.h builds the screens' reconciliation on top.
//
// An error says two things: `message` is a short sentence for the player (never a transport
// or library text), `detail` is what the log gets.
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
    std::string message;  // for the player, in the game's words
    std::string detail;   // for the log: what the transport or the reader said
    // The request may have reached the server and been carried out (no answer in time, the
    // connection lost after sending, a 5xx, an answer cut short).
    bool outcomeUnknown = false;
};

// How a paying POST is tried: `attempts` sends in all, each given `attemptSeconds`, with
// `pauseSeconds` between them; about 20 seconds at most by default.
struct PayingPolicy {
    int attempts = 3;
    double attemptSeconds = 6;
    double pauseSeconds = 1;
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

    // A paying POST under the PayingPolicy, with the key kept across lost replies (above).
    template <class Reply, class Body>
    static void pay(const std::string& path, const Body& body, OnReply<Reply> onReply,
                    OnError onError) {
        auto onText = reader(std::move(onReply), onError);
        sendPaying(path, toJsonText(body), std::move(onText), std::move(onError));
    }
    // Drops the key kept for an unknown outcome once the server's state shows it was carried
    // out: the next identical request is a new purchase.
    template <class Body>
    static void forgetKey(const std::string& path, const Body& body) {
        forgetKeyOf(path, toJsonText(body));
    }

    // Ends the stored login's token on the server (every server of its database), so that a
    // copy of it left anywhere is worth nothing. The request is built from the token stored
    // now; the caller then deletes the login at once: this device is logged out whatever the
    // server answers, and however late, and a reply changes nothing here.
    static void endSession();

    static void setPayingPolicy(PayingPolicy policy);
    static PayingPolicy payingPolicy();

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
    static void sendPaying(const std::string& path, std::string jsonBody, OnText onText,
                           OnError onError);
    static void forgetKeyOf(const std::string& path, const std::string& jsonBody);
};

}  // namespace game
