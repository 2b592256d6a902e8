// The game's own web API layer (WebApi, the HTTP client, LocalStorage) against a real
// quorvi-server child process. Replies arrive through the engine's main-thread queue, as in
// the game, and each test keeps its save files in a data directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "engine/headless/harness.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/web_api/web_api.h"
#include "tests/fixtures/local_server/local_server.h"
#include "tests/state/temp_data_dir.h"

namespace game {
// Records print as their JSON in failure messages.
inline void PrintTo(const Player& player, std::ostream* os) {
    *os << toJsonText(player);
}
}  // namespace game

namespace game::e2e {

// What one request came back with: the parsed reply or the error, never both.
template <class Reply>
struct Outcome {
    std::optional<Reply> reply;
    std::optional<WebApiError> error;
};

class ClientAgainstServer : public ::testing::Test {
protected:
    explicit ClientAgainstServer(fixtures::LocalServerOptions options = {})
        : server_(std::move(options)) {
        pointAt(server_);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game_.engine().poster()));
    }
    ~ClientAgainstServer() override {
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }
    void SetUp() override { ASSERT_TRUE(server_.running()) << server_.firstLine(); }

    // Runs frames until `done` holds; false after `wallSeconds` of real time (the server is a
    // separate process, so game time says nothing about how long it has had).
    bool runFramesUntil(const std::function<bool()>& done, double wallSeconds = 30) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            game_.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Lets real time pass with frames running (for rules of the server that count seconds).
    void runFramesFor(double wallSeconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        runFramesUntil([&] { return std::chrono::steady_clock::now() >= until; }, wallSeconds + 1);
    }

    template <class Reply>
    Outcome<Reply> get(const std::string& path, Retry retry = kNoRetry) {
        return wait<Reply>([&](auto onReply, auto onError) {
            WebApi::get<Reply>(path, std::move(onReply), std::move(onError), retry);
        });
    }
    template <class Reply, class Body>
    Outcome<Reply> post(const std::string& path, const Body& body, Retry retry = kNoRetry) {
        return wait<Reply>([&](auto onReply, auto onError) {
            WebApi::post<Reply>(path, body, std::move(onReply), std::move(onError), retry);
        });
    }

    // The reply of a request that must succeed; a failure fails the test with the server's
    // words and gives a default record.
    template <class Reply>
    static Reply accepted(Outcome<Reply> outcome) {
        if (outcome.error) ADD_FAILURE() << "request failed: " << outcome.error->message;
        if (!outcome.reply) return Reply{};
        EXPECT_EQ(outcome.reply->status, kStatusOk) << outcome.reply->message;
        return *outcome.reply;
    }
    // The envelope of a request that the server must refuse with `status`.
    template <class Reply>
    static Reply refused(Outcome<Reply> outcome, std::int32_t status) {
        if (outcome.error) ADD_FAILURE() << "request failed: " << outcome.error->message;
        if (!outcome.reply) return Reply{};
        EXPECT_FALSE(outcome.reply->ok());
        EXPECT_EQ(outcome.reply->status, status) << outcome.reply->message;
        EXPECT_FALSE(outcome.reply->message.empty());
        return *outcome.reply;
    }

    // Registers an account and stores its login as the account screen does; the token.
    std::string signUp(const std::string& name, const std::string& referrer = "") {
        auto reply = accepted(post<LoginResponse>(
            endpoints::kRegister,
            registeredUser{"device-" + name, name, kPassword, name + "@example.org", referrer}));
        useLogin(reply.token);
        return reply.token;
    }
    // Makes `token` the stored login, so that the next requests carry it.
    static void useLogin(const std::string& token) {
        LocalStorage::saveAuthData({}, token, true, true, false);
    }
    Player profile() { return accepted(get<ProfileResponse>(endpoints::kProfile)).player; }

    // Points the client at another server (one started with other options).
    static void pointAt(const fixtures::LocalServer& server) {
        Config config = Config::current();
        config.mainUrl = server.apiUrl();
        config.webSiteUrl = server.baseUrl();
        config.internetCheckUrl = server.baseUrl() + "/";
        Config::install(config);
    }

    static constexpr const char* kPassword = "secret1";

    fixtures::LocalServer server_;
    game::testing::TempDataDir dataDir_;
    engine::Harness game_;

private:
    template <class Reply, class Send>
    Outcome<Reply> wait(Send send) {
        // Shared with the callbacks, which may still come after a timed-out wait.
        struct State {
            Outcome<Reply> outcome;
            int callbacks = 0;
            std::thread::id thread;
        };
        auto state = std::make_shared<State>();
        send(
            [state](Reply r) {
                ++state->callbacks;
                state->thread = std::this_thread::get_id();
                state->outcome.reply = std::move(r);
            },
            [state](WebApiError e) {
                ++state->callbacks;
                state->thread = std::this_thread::get_id();
                state->outcome.error = std::move(e);
            });
        EXPECT_TRUE(runFramesUntil([&] { return state->callbacks > 0; })) << "no reply in time";
        game_.runFrames(2);  // a second callback for the same request would come now
        EXPECT_EQ(state->callbacks, 1);
        if (state->callbacks > 0) {
            EXPECT_EQ(state->thread, std::this_thread::get_id());
        }
        return state->outcome;
    }
};

}  // namespace game::e2e
