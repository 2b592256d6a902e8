/*
 * Runs WebApi against a scripted HTTP server and checks both what goes over the wire and what the
 * callbacks receive. The fixture installs a config that points at the server, a client built on a
 * posted queue, and a stored login token. A test scripts its replies, sends through call(), which
 * runs the queue until a callback has fired, and then reads the recorded requests back in the
 * order they were sent. Config and client are set through static calls and outlive a test, so the
 * fixture puts both back afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/web_api/web_api.h"
#include "temp_data_dir.h"
#include "tests/fixtures/posted_queue.h"
#include "tests/fixtures/scripted_http_server.h"

namespace game {
namespace {

using fixtures::ScriptedReply;

class WebApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config config;
        // The endpoint constants do not contain /api, so the prefix has to come from the base url.
        // Replies are scripted, and targets compared, with the full path.
        config.mainUrl = server_.baseUrl() + "/api";
        Config::install(config);
        WebApi::setClient(std::make_shared<platform::HttpClient>(queue_.poster()));
        LocalStorage::saveAuthData({}, "s3cret-token", true, false, false);
    }
    void TearDown() override {
        // The client was built on queue_'s poster, so it is taken out of WebApi here, while the
        // queue and the server still exist; members are destroyed only after TearDown.
        WebApi::setClient(nullptr);
        Config::install(Config{});
    }

    // Sends one request and waits for its one callback.
    template <class Reply, class Send>
    std::pair<std::optional<Reply>, std::optional<WebApiError>> call(Send send) {
        // The callbacks write to these locals by reference, so they must run before call()
        // returns. On a timeout the check is an EXPECT, because ASSERT cannot be used in a
        // function that returns a value; the caller then gets two empty optionals and has to test
        // them.
        std::optional<Reply> reply;
        std::optional<WebApiError> error;
        send([&](Reply r) { reply = std::move(r); }, [&](WebApiError e) { error = std::move(e); });
        EXPECT_TRUE(queue_.runUntil([&] { return reply || error; }));
        return {reply, error};
    }

    testing::TempDataDir dir_;
    fixtures::PostedQueue queue_;
    fixtures::ScriptedHttpServer server_;
};

// A retry repeats its request's key, so that the server pays it once; a new call has a new key,
// and requests that pay nothing carry none.
TEST_F(WebApiTest, PayingPostsKeepOneIdempotencyKeyAcrossTheirRetries) {
    // The first call uses up all three replies: two dropped connections, then the success. The
    // second call comes after the end of the sequence and must still succeed on its first try.
    server_.replySequence("/api/player/game/started", {{.dropConnection = true},
                                                       {.dropConnection = true},
                                                       {200, R"({"status":200,"battleId":"b1"})"}});
    auto start = [](auto ok, auto fail) {
        WebApi::post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{}, ok, fail,
                                          Retry{3, 0.05});
    };
    auto [first, error] = call<GameStartedResponse>(start);
    ASSERT_TRUE(first) << (error ? error->message : "");
    auto [second, error2] = call<GameStartedResponse>(start);
    ASSERT_TRUE(second);
    // The hero select path has no scripted reply and the result is ignored; only the headers of
    // the recorded request matter here.
    call<GeneralResponseWithPlayer>([](auto ok, auto fail) {
        WebApi::post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{"h"}, ok, fail);
    });
    const auto requests = server_.requests();
    // Requests 0 to 2 are the first call and its two retries, 3 is the second call and 4 the hero
    // select. The indexes below rely on this exact count.
    ASSERT_EQ(requests.size(), 5u);
    const std::string key = requests[0].header("idempotency-key");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(requests[1].header("idempotency-key"), key);
    EXPECT_EQ(requests[2].header("idempotency-key"), key);
    EXPECT_NE(requests[3].header("idempotency-key"), key);
    EXPECT_EQ(requests[3].header("idempotency-key").size(), 32u);
    // An absent header reads as an empty string, so this says that no key was sent.
    EXPECT_EQ(requests[4].header("idempotency-key"), "");
    for (const char* path : {endpoints::kHeroBuy, endpoints::kHeroUpgrade, endpoints::kShopBuy,
                             endpoints::kGameStarted, endpoints::kGameEnded})
        EXPECT_TRUE(endpoints::isPaying(path)) << path;
    EXPECT_FALSE(endpoints::isPaying(endpoints::kHeroSelect));
}

TEST_F(WebApiTest, HeroSelectCarriesBearerAndTheHeroIdBody) {
    server_.reply("/api/hero/select", {200, R"({"status":200,"message":"","player":{"coin":9}})"});
    auto [reply, error] = call<GeneralResponseWithPlayer>([](auto ok, auto fail) {
        WebApi::post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{"h-7"}, ok,
                                                fail);
    });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok());
    EXPECT_EQ(reply->player.coin, 9);
    auto req = server_.requests().at(0);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.header("authorization"), "Bearer s3cret-token");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.body, R"({"heroId":"h-7"})");
}

// A token is stored for the whole test, so a missing bearer comes from the choice of endpoint and
// not from a missing login.
TEST_F(WebApiTest, OnlyTheThreeEndpointsBeforeALoginGoWithoutBearer) {
    for (const char* path : {endpoints::kVersionCheck, endpoints::kLogin, endpoints::kRegister}) {
        server_.reply(std::string("/api") + path, {200, R"({"status":200})"});
    }
    server_.reply("/api/player/ranking", {200, R"({"status":200})"});
    call<VersionCheckResponse>([](auto ok, auto fail) {
        WebApi::post<VersionCheckResponse>(endpoints::kVersionCheck,
                                           VersionCheckBody{"0.1.0", "dev"}, ok, fail);
    });
    call<LoginResponse>([](auto ok, auto fail) {
        WebApi::post<LoginResponse>(endpoints::kLogin, loggedUser{"a", "b", "c"}, ok, fail);
    });
    call<LoginResponse>([](auto ok, auto fail) {
        WebApi::post<LoginResponse>(endpoints::kRegister, registeredUser{}, ok, fail);
    });
    call<GetRankingResponse>(
        [](auto ok, auto fail) { WebApi::get<GetRankingResponse>(endpoints::kRanking, ok, fail); });
    auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The calls run one after another, so indexes 0 to 2 are version check, login and register,
    // and 3 is the ranking, which must carry the token.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reqs[i].header("authorization"), "") << reqs[i].target;
    EXPECT_EQ(reqs[1].header("content-type"), "application/json");
    EXPECT_EQ(reqs[3].header("authorization"), "Bearer s3cret-token");
}

// Reserved characters in a name must not end the path or start a query. A name made only of dots
// is escaped too, since a plain .. would be a step up in the path, while the dot in j.doe stays.
// Other text is escaped byte by byte as UTF-8, so ü becomes %C3%BC.
TEST_F(WebApiTest, UserNameStaysOnePathSegment) {
    struct Case {
        const char* name;
        const char* target;
    };
    for (const Case& c : {Case{"ana", "/api/player/ana/profile"},
                          Case{"a/b?c=1#d", "/api/player/a%2Fb%3Fc%3D1%23d/profile"},
                          Case{"..", "/api/player/%2E%2E/profile"},
                          Case{"j.doe ü", "/api/player/j.doe%20%C3%BC/profile"}}) {
        // The server keeps the requests of earlier rounds, so the count before the call is the
        // index of the new one. No reply is scripted, as only the target is compared.
        auto before = server_.requests().size();
        call<ProfileResponse>([&](auto ok, auto fail) {
            WebApi::get<ProfileResponse>(endpoints::playerProfile(c.name), ok, fail);
        });
        EXPECT_EQ(server_.requests().at(before).target, c.target) << c.name;
    }
}

TEST_F(WebApiTest, RepliesAreReadByStatusAndShape) {
    // One reply for each get below, in this order. A readable body under HTTP 200 reaches the
    // success callback even when its own status is 401, and fields the reply type lacks are
    // ignored. A body that is not JSON, or an HTTP 500, goes to the error callback.
    server_.replySequence(
        "/api/player/profile",
        {{200, R"({"status":401,"message":"Unauthorized","player":{"username":"x"}})"},
         {200, R"({"status":200,"message":"","player":{"username":"ana"},"extra":{"a":[1]}})"},
         {200, "<html>gateway</html>"},
         {500, R"({"status":500,"message":"database down"})"}});
    auto get = [](auto ok, auto fail) {
        WebApi::get<ProfileResponse>(endpoints::kProfile, ok, fail);
    };

    auto [unauthorized, e1] = call<ProfileResponse>(get);
    ASSERT_TRUE(unauthorized);
    EXPECT_FALSE(unauthorized->ok());
    EXPECT_EQ(unauthorized->message, "Unauthorized");

    auto [fine, e2] = call<ProfileResponse>(get);
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->ok());
    EXPECT_EQ(fine->player.username, "ana");

    auto [r3, unreadable] = call<ProfileResponse>(get);
    EXPECT_FALSE(r3);
    ASSERT_TRUE(unreadable);

    auto [r4, serverError] = call<ProfileResponse>(get);
    EXPECT_FALSE(r4);
    ASSERT_TRUE(serverError);
    EXPECT_NE(serverError->message.find("database down"), std::string::npos);
}

TEST_F(WebApiTest, TheTokenNeverReachesTheLog) {
    std::ostringstream logged;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    auto previous = spdlog::default_logger();
    // The sink writes into the local stream, so the previous logger must be back before this
    // function ends.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    spdlog::set_level(spdlog::level::trace);

    server_.replySequence("/api/hero", {{500, "x"}, {200, "not json"}});
    call<HeroResponse>([](auto ok, auto fail) {
        WebApi::get<HeroResponse>(endpoints::kHero, ok, fail, Retry{1, 0.01});
    });
    spdlog::set_default_logger(previous);

    // This also proves that the capture worked: with nothing logged, the token check below would
    // pass without testing anything.
    EXPECT_NE(logged.str().find("/api/hero"), std::string::npos);  // the path is logged
    EXPECT_EQ(logged.str().find("s3cret-token"), std::string::npos);
}

TEST_F(WebApiTest, WithoutAClientTheErrorCallbackRuns) {
    // Nothing runs the queue in this test, so the error callback has to fire inside get() itself.
    WebApi::setClient(nullptr);
    bool failed = false;
    WebApi::get<HeroResponse>(
        endpoints::kHero, [](HeroResponse) { FAIL(); }, [&](WebApiError) { failed = true; });
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace game
