// The listener itself: what is not an API call, the web pages, and the WebSocket hook.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>

#include "server/http/http_server.h"
#include "server/rules/game_rules.h"
#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

TEST(Http, WhatIsNotAnApiCallGetsAnHttpError) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    EXPECT_EQ(server.get("/api/no/such/path").httpStatus, 404);
    EXPECT_EQ(server.get("/api/player/profile/").httpStatus, 404);
    EXPECT_EQ(server.get("/api/hero%2Fbuy", token).httpStatus, 404);
    EXPECT_EQ(server.get("/api/hero/buy", token).httpStatus, 405);
    EXPECT_EQ(server.post("/api/hero/buy", std::string(65 * 1024, ' '), token).httpStatus, 413);
    for (const char* body : {"{bad", "", "[1,2]", "\"text\""}) {
        Reply reply = server.post("/api/hero/select", std::string(body), token);
        EXPECT_EQ(reply.httpStatus, 400) << body;
    }
    // Well-formed JSON of the wrong shape is an API refusal the client can show.
    Reply wrongType = server.post("/api/hero/select", std::string(R"({"heroId": 5})"), token);
    EXPECT_EQ(wrongType.httpStatus, 200);
    EXPECT_EQ(wrongType.status(), 400);
    // Unknown keys are ignored; the optional ones (an expected price) keep their defaults.
    Reply extra = server.post("/api/hero/select",
                              std::string(R"({"heroId":"hero-boy","colour":"red"})"), token);
    EXPECT_EQ(extra.status(), 200);
    EXPECT_EQ(server
                  .post("/api/player/game/started",
                        std::string(R"({"boosters":[],"freeBoosters":[],"hardMode":false})"), token)
                  .status(),
              200);
    // A required field left out or null is refused, never read as its default: the upgrade
    // without "testMode" would otherwise be the free tutorial upgrade.
    struct Missing {
        const char* path;
        const char* body;
        const char* field;
    };
    for (const Missing& m : {
             Missing{"/api/hero/upgrade", R"({"heroId":"hero-boy"})", "testMode"},
             Missing{"/api/hero/upgrade", R"({"heroId":"hero-boy","testMode":null})", "testMode"},
             Missing{"/api/hero/buy", R"({})", "heroId"},
             Missing{"/api/hero/select", R"({"heroId":null})", "heroId"},
             Missing{"/api/player/shop/buy", R"({"shopItemId":"gold-free"})", "withAds"},
             Missing{"/api/player/game/started", "{}", "boosters"},
             Missing{"/api/player/game/started", R"({"boosters":[],"freeBoosters":[]})",
                     "hardMode"},
             Missing{"/api/player/game/ended", R"({"battleId":"b"})", "winStatus"},
             Missing{"/api/auth/login", R"({"username":"ann"})", "password"},
             Missing{"/api/auth/register", R"({"password":"secret1"})", "username"},
             Missing{"/api/app/version/check", R"({"deviceId":"d"})", "version"},
         }) {
        Reply refused = server.post(m.path, std::string(m.body), token);
        EXPECT_EQ(refused.httpStatus, 200) << m.path << " " << m.body;
        EXPECT_EQ(refused.status(), 400) << m.path << " " << m.body;
        EXPECT_NE(refused.json().value("message", "").find(std::string(m.field) + " is missing"),
                  std::string::npos)
            << m.path << " " << refused.body;
    }
    auto heroes = as<game::HeroResponse>(server.get("/api/hero", token)).heros;
    EXPECT_EQ(heroes.at(0).playerLevel, 1);  // no upgrade was given
    // The server keeps answering after all that.
    EXPECT_EQ(server.get("/api/player/profile", token).status(), 200);
}

TEST(Http, DeeplyNestedBodiesAreRefusedBeforeTheyAreRead) {
    TestServer server;
    std::string token = server.registerPlayer("ann");
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    Reply reply = server.post("/api/hero/select",
                              std::string(R"({"heroId":"hero-boy","x":)") + deep + "}", token);
    EXPECT_EQ(reply.httpStatus, 400);
    EXPECT_NE(reply.body.find("nested deeper than"), std::string::npos) << reply.body;
    // Brackets inside texts are not nesting.
    Reply texty = server.post("/api/hero/select",
                              std::string(R"({"heroId":"hero-boy","x":")") + deep + "\"}", token);
    EXPECT_EQ(texty.status(), 200);
}

TEST(Http, TheWebSitePages) {
    TestServer server;
    Reply home = server.get("/");
    EXPECT_EQ(home.httpStatus, 200);
    EXPECT_NE(home.body.substr(0, 80).find("schema.org/WebPage"), std::string::npos);
    for (const char* path : {"/terms/", "/privacy/"}) {
        Reply page = server.get(path);
        EXPECT_EQ(page.httpStatus, 200) << path;
        EXPECT_GT(page.body.size(), 500u) << path;
    }
    EXPECT_EQ(server.get("/friends/add").httpStatus, 400);
}

// An echo handler stands in for the game server: it proves the socket and the upgrade request
// arrive untouched, and that the same port still serves HTTP.
TEST(Http, WebSocketUpgradesOnWsGoToTheRegisteredHandler) {
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    using tcp = boost::asio::ip::tcp;
    std::promise<std::string> seenTarget;
    TestServer::Setup setup;
    setup.beforeStart = [&](ServerApp& app) {
        app.http().setWebSocketHandler([&](tcp::socket socket, WebSocketUpgrade request) {
            seenTarget.set_value(std::string(request.target()));
            // A real handler works asynchronously; a thread keeps this echo simple.
            std::thread([socket = std::move(socket), request = std::move(request)]() mutable {
                websocket::stream<tcp::socket> ws(std::move(socket));
                beast::error_code ec;
                ws.accept(request, ec);
                if (ec) return;
                beast::flat_buffer buffer;
                ws.read(buffer, ec);
                if (ec) return;
                ws.text(true);
                ws.write(buffer.data(), ec);
                ws.close(websocket::close_code::normal, ec);
            }).detach();
        });
    };
    TestServer server(setup);

    boost::asio::io_context io;
    tcp::resolver resolver(io);
    websocket::stream<tcp::socket> client(io);
    boost::asio::connect(client.next_layer(),
                         resolver.resolve("127.0.0.1", std::to_string(server.app().port())));
    client.handshake("127.0.0.1", "/ws");
    client.write(boost::asio::buffer(std::string("hello")));
    beast::flat_buffer buffer;
    client.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), "hello");
    EXPECT_EQ(seenTarget.get_future().get(), "/ws");
    beast::error_code ec;
    client.close(websocket::close_code::normal, ec);
    EXPECT_EQ(server.get("/").httpStatus, 200);
}

TEST(Http, WithoutAHandlerWsIsNotFound) {
    TestServer server;
    namespace websocket = boost::beast::websocket;
    using tcp = boost::asio::ip::tcp;
    boost::asio::io_context io;
    tcp::resolver resolver(io);
    websocket::stream<tcp::socket> client(io);
    boost::asio::connect(client.next_layer(),
                         resolver.resolve("127.0.0.1", std::to_string(server.app().port())));
    boost::beast::error_code ec;
    client.handshake("127.0.0.1", "/ws", ec);
    EXPECT_TRUE(ec);
}

TEST(Http, StoppingAnswersWhatIsInFlightAndLetsIdleConnectionsGo) {
    TestServer server;
    server.registerPlayer("ann");
    // An idle keep-alive connection must not hold the stop up.
    namespace beast = boost::beast;
    using tcp = boost::asio::ip::tcp;
    boost::asio::io_context io;
    tcp::resolver resolver(io);
    beast::tcp_stream idle(io);
    idle.connect(resolver.resolve("127.0.0.1", std::to_string(server.app().port())));
    // A login is slow (password hashing); it is answered even though stop comes meanwhile.
    auto login = std::async(std::launch::async, [&] {
        return server.post("/api/auth/login", json(game::loggedUser{"ann", "secret1", "d"}));
    });
    server.stop();
    Reply reply = login.get();
    // The request either made it in before the stop (and was answered) or found the port
    // closed; it is never cut off half-way.
    if (reply.httpStatus != 0) {
        EXPECT_EQ(reply.status(), 200) << reply.body;
    }
    timeval timeout{30, 0};
    setsockopt(idle.socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char byte;
    beast::error_code ec;
    idle.socket().read_some(boost::asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec);  // closed by the server
}

// Behind a proxy every request comes from the proxy: the client it names counts instead, but
// only a trusted proxy may name one.
TEST(Http, OnlyATrustedProxyNamesTheClientToTheLimits) {
    TestServer::Setup setup;
    setup.trustedProxies = {"127.0.0.1"};
    TestServer server(setup);
    server.registerPlayer("cat");
    auto wrongFrom = [&](const HttpClient& client, const std::string& named) {
        std::string body = R"({"username":"cat","password":"nope-nope","deviceId":"d"})";
        return client.post("/api/auth/login", body, "", {"X-Real-IP: " + named}).status();
    };
    for (int i = 0; i < rules::kFailedLoginLimit; ++i)
        EXPECT_EQ(wrongFrom(server, "10.0.0.1"), 401);
    EXPECT_EQ(wrongFrom(server, "10.0.0.1"), 429);
    EXPECT_EQ(wrongFrom(server, "10.0.0.2"), 401);
    // 127.0.0.2 is no proxy: what it names is ignored and it counts as itself.
    EXPECT_EQ(wrongFrom(server.from("127.0.0.2"), "10.0.0.2"), 401);
    for (int i = 0; i < rules::kFailedLoginLimit; ++i)
        wrongFrom(server.from("127.0.0.2"), "10.0.0.3");
    EXPECT_EQ(wrongFrom(server, "10.0.0.3"), 401);
    EXPECT_EQ(wrongFrom(server, "not an address"), 401);
}

// What an operator's checks read: the health page, and the metrics page in Prometheus' text
// format with each route's requests by status and their latency, and the store's time.
TEST(Http, HealthAndMetricsPages) {
    TestServer server;
    Reply health = server.get("/health");
    EXPECT_EQ(health.httpStatus, 200);
    EXPECT_EQ(health.json()["store"], "up");

    std::string token = server.registerPlayer("dora");
    server.get("/api/player/profile", token);
    server.get("/api/player/profile", "not-a-token");
    server.get("/no/such/page");
    Reply metrics = server.get("/metrics");
    ASSERT_EQ(metrics.httpStatus, 200);
    for (const char* line : {
             "quorvi_http_requests_total{route=\"GET /api/player/profile\",status=\"200\"} 1\n",
             "quorvi_http_requests_total{route=\"GET /api/player/profile\",status=\"401\"} 1\n",
             "quorvi_http_requests_total{route=\"unmatched\",status=\"404\"} 1\n",
             "quorvi_http_request_seconds_count{route=\"GET /api/player/profile\"} 2\n",
             "quorvi_http_request_seconds_bucket{route=\"GET /api/player/profile\",le=\"+Inf\"} "
             "2\n",
             "# TYPE quorvi_store_seconds histogram\n",
             "quorvi_store_failures_total{reason=\"unavailable\"} 0\n",
         }) {
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
    }
}

}  // namespace
}  // namespace server::testing
