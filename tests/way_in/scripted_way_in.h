// The whole game from its first screens against the scripted web API on 127.0.0.1: a start-up
// that passes unless a test scripts otherwise, and save files as a returning player has them.
#pragma once

#include <memory>
#include <string>

#include "game/state/records/records.h"
#include "platform/http/http_client.h"
#include "tests/fixtures/scripted_http_server.h"
#include "way_in_fixture.h"

namespace game::testing {

inline const char* kInternetPage =
    R"(<!doctype html><html itemscope itemtype="https://schema.org/WebPage"><head>)";

class ScriptedWayIn : public WayIn {
protected:
    ScriptedWayIn() {
        Config config;
        config.mainUrl = api.baseUrl() + "/api";
        config.internetCheckUrl = api.baseUrl() + "/";
        config.wsUrl = "ws://127.0.0.1:1/ws";  // nothing listens: the menu stays "Connecting..."
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(game.engine().poster()));
        api.reply("/", {.body = kInternetPage, .contentType = "text/html"});
        api.reply("/api/app/version/check", {.body = R"({"status":200,"message":"ok"})"});
        api.reply(
            "/api/player/profile",
            {.body =
                 R"({"status":200,"player":{"username":"ann","level":1,"xp":20,"coin":250,"gem":4,"heroName":"boy"}})"});
        api.reply(
            "/api/hero",
            {.body = R"({"status":200,"heros":[{"id":"hero-boy","name":"boy","strength":30}]})"});
        api.reply(
            "/api/player/shop",
            {.body =
                 R"({"status":200,"gems":[{"id":"g1","amount":20,"cost":0.99,"isAvailable":true}],"golds":[{"id":"gold-free","amount":50,"isAvailable":true}]})"});
    }

    // A login and a profile as a finished start-up leaves them; the checks of this run passed.
    static void signedIn(Player player = {.username = "ann",
                                          .level = 3,
                                          .xp = 40,
                                          .heroName = "boy",
                                          .coin = 300,
                                          .gem = 7},
                         bool promoSeen = true) {
        LocalStorage::saveAuthData([] {}, "token-1", true, false, promoSeen);
        LocalStorage::savePlayerData([] {}, player);
        PlayerGameData::IsFirstTime() = false;
    }
    bool openFilledMenu() {
        return game.open("MainMenu") && until([&] { return menuFilled(); }, 5);
    }

    fixtures::ScriptedHttpServer api;
};

}  // namespace game::testing
