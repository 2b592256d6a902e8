#include "game/state/web_api/web_api.h"

#include <chrono>
#include <cstdint>
#include <random>

#include <spdlog/spdlog.h>

#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"

namespace game {

namespace {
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
}  // namespace

void WebApi::setClient(std::shared_ptr<platform::HttpClient> client) {
    installed() = std::move(client);
}

std::shared_ptr<platform::HttpClient> WebApi::client() {
    return installed();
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
    if (onError) onError(WebApiError{"unreadable reply from the server"});
}

void WebApi::send(bool post, const std::string& path, std::optional<std::string> jsonBody,
                  OnText onText, OnError onError, Retry retry) {
    auto http = installed();
    if (!http) {
        spdlog::error("web API request {} without an HTTP client", path);
        if (onError) onError(WebApiError{"no connection to the server"});
        return;
    }
    auto request = buildRequest(path, std::move(jsonBody), retry);
    auto onResponse = [path, onText = std::move(onText)](std::string text) {
        onText(path, std::move(text));
    };
    auto onFailure = [onError = std::move(onError)](platform::HttpError error) {
        // An error reply that still carries the envelope says why in words a player can use.
        std::string message = error.message;
        if (auto envelope = fromJsonText<GeneralResponse>(error.body);
            envelope && !envelope->message.empty()) {
            message += ": " + envelope->message;
        }
        if (onError) onError(WebApiError{std::move(message)});
    };
    if (post) {
        http->post(std::move(request), std::move(onResponse), std::move(onFailure));
    } else {
        http->get(std::move(request), std::move(onResponse), std::move(onFailure));
    }
}

}  // namespace game
