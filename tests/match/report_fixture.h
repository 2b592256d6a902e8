// The web API's scripted stand-in on 127.0.0.1 wired into the game's real HTTP client, and a
// way to let frames pass while a reply travels over the socket.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/headless/harness.h"
#include "game/state/config/config.h"
#include "game/state/web_api/web_api.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/scripted_http_server.h"

namespace game::testing {

class WebApiFixture {
public:
    explicit WebApiFixture(engine::Harness& game) {
        Config config;
        config.mainUrl = server.baseUrl() + "/api";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));
    }
    ~WebApiFixture() {
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }

    fixtures::ScriptedHttpServer server;
};

// Runs frames until `condition` holds or `realSeconds` of wall time pass.
inline bool pumpUntil(engine::Harness& game, const std::function<bool()>& condition,
                      double realSeconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        game.runFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace game::testing
