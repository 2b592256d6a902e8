#pragma once
// A quorvi-server running in this process on 127.0.0.1 with an OS-chosen port and a database
// in a fresh temporary folder, and a blocking libcurl client for it. The clock is the system
// clock plus an offset the test can move forward.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state/records/records_json.h"
#include "server/app/server_app.h"
#include "server/store/store_records.h"

namespace server::testing {

struct Reply {
    long httpStatus = 0;
    std::string body;
    std::string head;  // the status line and header fields as received
    nlohmann::json json() const;
    int status() const;  // the envelope's status; -1 when the body is not a JSON object
    // The value of a header field (its name in any case); "" when it was not sent.
    std::string header(const std::string& name) const;
};

// Blocking requests to one server; safe to use from many threads at once.
class HttpClient {
public:
    explicit HttpClient(std::string base) : base_(std::move(base)) {}
    std::string url(const std::string& path) const { return base_ + path; }
    Reply get(const std::string& path, const std::string& token = "") const;
    // With extra header lines ("If-None-Match: tag").
    Reply get(const std::string& path, const std::string& token,
              const std::vector<std::string>& extraHeaders) const;
    Reply post(const std::string& path, const std::string& body,
               const std::string& token = "") const;
    Reply post(const std::string& path, const nlohmann::json& body,
               const std::string& token = "") const {
        return post(path, body.dump(), token);
    }
    // With extra header lines ("Idempotency-Key: k1").
    Reply post(const std::string& path, const std::string& body, const std::string& token,
               const std::vector<std::string>& extraHeaders) const;
    // A form post (the web pages).
    Reply postForm(const std::string& path, const std::string& form) const;

    // The same client sending from another loopback address ("127.0.0.2"): another device, as
    // the server's limits per address see it.
    HttpClient from(std::string address) const {
        HttpClient other = *this;
        other.from_ = std::move(address);
        return other;
    }

private:
    std::string base_;
    std::string from_;
};

class TestServer : public HttpClient {
public:
    struct Setup {
        bool maintenance = false;
        std::string minVersion;
        int threads = 4;
        // Tests make many accounts from 127.0.0.1; the limit's own test sets it.
        int registrationsPerAddress = 0;
        std::function<void(ServerApp&)> beforeStart;  // e.g. install a WebSocket handler
        // A postgresql:// address in place of the SQLite file in the test's folder.
        std::string store;
        // A redis:// address for the limits' counters, and its password (none: empty).
        std::string redis;
        std::string redisPassword;
        std::vector<std::string> trustedProxies;
        std::string nodeName;  // with redis: a node of the registry under this name
        // Where the node's game sessions are reached (ServerApp::Options::roomUrl).
        std::string roomUrl;
        // 0: a free one. Nodes that name their own address in their room URL need it first.
        uint16_t port = 0;
        // The browser build's folder for /play/; empty: one that does not exist.
        std::string playDir;
    };

    TestServer() : TestServer(Setup{}) {}
    explicit TestServer(Setup setup);
    ~TestServer();

    // Registers an account and returns its token; fails the test when refused.
    std::string registerPlayer(const std::string& name, const std::string& password = "secret1",
                               const std::string& referrer = "");
    game::Player profile(const std::string& token) const;

    // Changes a stored account directly, for set-ups the API cannot reach quickly.
    void editAccount(const std::string& name, const std::function<void(AccountRow&)>& edit);

    void advance(int64_t ms) { offsetMs_ += ms; }
    int64_t nowMs() const;

    ServerApp& app() { return *app_; }
    const std::filesystem::path& dir() const { return dir_; }
    void stop();

private:
    std::filesystem::path dir_;
    std::atomic<int64_t> offsetMs_{0};
    std::unique_ptr<ServerApp> app_;
    std::thread runner_;
};

template <class Record>
Record as(const Reply& reply) {
    return reply.json().get<Record>();
}

}  // namespace server::testing
