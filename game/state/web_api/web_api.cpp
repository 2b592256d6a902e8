#include "game/state/web_api/web_api.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>

#include <spdlog/spdlog.h>

#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"

namespace game {

namespace {
// Built on first use, so it does not depend on the order in which other files' globals are set up.
std::shared_ptr<platform::HttpClient>& installed() {
    static std::shared_ptr<platform::HttpClient> client;
    return client;
}

// 128 random bits in hex: unique per request for as long as the server keeps its answer.
std::string newIdempotencyKey() {
    static std::random_device device;
    static std::mt19937_64 bits(
        (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t v = bits();
        for (int i = 0; i < 16; ++i, v >>= 4)
            key += kHex[v & 0xF];
    }
    return key;
}

PayingPolicy& policy() {
    static PayingPolicy installed;
    return installed;
}

// Keys of paying requests whose outcome stayed unknown, by path and body, for this run.
std::map<std::string, std::string>& unsettledKeys() {
    static std::map<std::string, std::string> keys;
    return keys;
}

std::string requestIdentity(const std::string& path, const std::string& jsonBody) {
    return path + '\n' + jsonBody;
}

constexpr const char* kNoAnswer =
    "No answer from the server. Please check your connection and try again.";
constexpr const char* kServerTrouble = "The server is having trouble. Please try again soon.";
constexpr const char* kUnreadable = "The server's answer got lost on the way. Please try again.";
constexpr const char* kNoClient = "No connection to the server.";

// The player's words for a failed request, and the log's.
WebApiError errorFor(const platform::HttpError& error) {
    WebApiError out;
    out.detail = error.message;
    if (error.status == 0) {
        out.message = kNoAnswer;
        out.outcomeUnknown = error.mayHaveArrived;
    } else if (error.status >= 500) {
        out.message = kServerTrouble;
        out.outcomeUnknown = true;
    } else {
        out.message = kServerTrouble;
    }
    // An error reply that still carries the envelope says why in words a player can use.
    if (auto envelope = fromJsonText<GeneralResponse>(error.body);
        envelope && !envelope->message.empty()) {
        out.detail += ": " + envelope->message;
        out.message = envelope->message;
    }
    return out;
}
}  // namespace

void WebApi::setClient(std::shared_ptr<platform::HttpClient> client) {
    installed() = std::move(client);
}

std::shared_ptr<platform::HttpClient> WebApi::client() {
    return installed();
}

void WebApi::setPayingPolicy(PayingPolicy p) {
    policy() = p;
}

PayingPolicy WebApi::payingPolicy() {
    return policy();
}

platform::HttpRequest WebApi::buildRequest(const std::string& path,
                                           std::optional<std::string> jsonBody, Retry retry) {
    platform::HttpRequest request;
    request.url = Config::current().mainUrl + path;
    if (endpoints::needsBearer(path)) {
        auto auth = LocalStorage::readAuthData();
        request.headers.emplace_back("Authorization", "Bearer " + (auth ? auth->token : ""));
    }
    // One key per request, built once here: the HTTP client's retries send this same request.
    if (endpoints::isPaying(path))
        request.headers.emplace_back("Idempotency-Key", newIdempotencyKey());
    if (jsonBody) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(jsonBody);
    }
    request.retries = retry.count;
    request.retryDelaySeconds = retry.delaySeconds;
    return request;
}

void WebApi::unreadable(const std::string& path, const std::string& why, const OnError& onError) {
    spdlog::warn("web API reply to {} unreadable: {}", path, why);
    if (onError)
        onError(WebApiError{kUnreadable, "unreadable reply to " + path + ": " + why, true});
}

void WebApi::send(bool post, const std::string& path, std::optional<std::string> jsonBody,
                  OnText onText, OnError onError, Retry retry) {
    auto http = installed();
    if (!http) {
        spdlog::error("web API request {} without an HTTP client", path);
        if (onError) onError(WebApiError{kNoClient, "no HTTP client for " + path, false});
        return;
    }
    auto request = buildRequest(path, std::move(jsonBody), retry);
    auto onResponse = [path, onText = std::move(onText)](std::string text) {
        onText(path, std::move(text));
    };
    auto onFailure = [onError = std::move(onError)](platform::HttpError error) {
        if (onError) onError(errorFor(error));
    };
    if (post) {
        http->post(std::move(request), std::move(onResponse), std::move(onFailure));
    } else {
        http->get(std::move(request), std::move(onResponse), std::move(onFailure));
    }
}

void WebApi::endSession() {
    const auto auth = LocalStorage::readAuthData();
    if (!auth || auth->token.empty()) return;
    // Ending a token twice is harmless (the second try is refused as logged out), so a reply
    // lost on the way is asked for again.
    post<GeneralResponse>(
        endpoints::kLogout, LogoutBody{},
        [](GeneralResponse reply) {
            if (!reply.ok()) spdlog::info("logout refused by the server: {}", reply.message);
        },
        [](WebApiError error) {
            spdlog::warn("logout not confirmed by the server: {}", error.detail);
        },
        Retry{2, 1});
}

void WebApi::sendPaying(const std::string& path, std::string jsonBody, OnText onText,
                        OnError onError) {
    auto http = installed();
    if (!http) {
        spdlog::error("web API request {} without an HTTP client", path);
        if (onError) onError(WebApiError{kNoClient, "no HTTP client for " + path, false});
        return;
    }
    const PayingPolicy p = policy();
    const std::string identity = requestIdentity(path, jsonBody);
    auto request =
        buildRequest(path, std::move(jsonBody), Retry{std::max(0, p.attempts - 1), p.pauseSeconds});
    request.totalTimeoutSeconds = p.attemptSeconds;
    // A request sent again after a lost reply carries the key of the first one.
    std::string& key = unsettledKeys()[identity];
    for (auto& [name, value] : request.headers)
        if (name == "Idempotency-Key") {
            if (key.empty())
                key = value;
            else
                value = key;
        }
    auto onResponse = [path, identity, onText = std::move(onText)](std::string text) {
        unsettledKeys().erase(identity);
        onText(path, std::move(text));
    };
    auto onFailure = [path, identity, onError = std::move(onError)](platform::HttpError error) {
        WebApiError e = errorFor(error);
        // Nothing was carried out when the server said no in plain HTTP: a new key next time.
        if (!e.outcomeUnknown) unsettledKeys().erase(identity);
        spdlog::warn("paying request {} ended without an answer: {}", path, e.detail);
        if (onError) onError(std::move(e));
    };
    http->post(std::move(request), std::move(onResponse), std::move(onFailure));
}

void WebApi::forgetKeyOf(const std::string& path, const std::string& jsonBody) {
    unsettledKeys().erase(requestIdentity(path, jsonBody));
}

}  // namespace game
