// Login times through an in-process quorvi-server with the real (interactive) password hash.
// Each request comes from a loopback address of its own (127.1.x.y), so that the limits per
// address never answer in place of the hash.
//
//   build/bin/bench_logins
// WrongPassword/real and WrongPassword/unknown should take the same time; LoginDuringFlood
// shows a login while eight clients register accounts without pause.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "game/state/records/records_json.h"
#include "server/app/server_app.h"

namespace {

// Curl may deliver a reply in several pieces, hence the append. Returning anything but the full
// byte count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

std::string nextAddress() {
    static std::atomic<int> counter{0};
    const int n = counter.fetch_add(1);
    return "127.1." + std::to_string((n / 250) % 250) + "." + std::to_string(1 + n % 250);
}

// Returns the "status" field of the JSON reply, not the HTTP code. A failed transfer leaves the
// reply empty, which parses to a discarded value rather than throwing, and so gives -1, as does an
// object without that field.
int post(const std::string& url, const std::string& body) {
    std::string reply;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Curl keeps this pointer without copying the text, so the body has to live until the transfer
    // is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // The "host!" prefix makes curl take the rest as a host address, not as the name of a network
    // interface.
    curl_easy_setopt(curl, CURLOPT_INTERFACE, ("host!" + nextAddress()).c_str());
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    auto j = nlohmann::json::parse(reply, nullptr, false);
    return j.is_object() ? j.value("status", -1) : -1;
}

class BenchServer {
public:
    BenchServer() {
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvi-bench-logins-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        spdlog::set_level(spdlog::level::warn);
        server::ServerApp::Options options;
        // Port 0 lets the system pick a free port, so callers take the address from url().
        options.port = 0;
        options.dbPath = (dir_ / "bench.db").string();
        options.registrationsPerAddress = 0;
        app_ = std::make_unique<server::ServerApp>(options);
        app_->start();
        runner_ = std::thread([this] { app_->run(); });
        // Makes the account that the "real" logins use; the server must already be running on its
        // thread to answer.
        post(url() + "/api/auth/register",
             nlohmann::json(game::registeredUser{"bench", "real", "secret1", "", ""}).dump());
    }

    ~BenchServer() {
        // The order matters: stop lets run() return so that the join can end, the app goes once
        // its thread is done, and its files go last.
        app_->stop();
        runner_.join();
        app_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string url() const { return app_->baseUrl(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<server::ServerApp> app_;
    std::thread runner_;
};

BenchServer& benchServer() {
    // Built on the first call and shared by all the benchmarks here until the process exits.
    static BenchServer server;
    return server;
}

std::string loginBody(const std::string& name, const std::string& password) {
    return nlohmann::json(game::loggedUser{name, password, "bench"}).dump();
}

void WrongPassword(benchmark::State& state, const char* name) {
    const std::string url = benchServer().url() + "/api/auth/login";
    for (auto _ : state) {
        if (post(url, loginBody(name, "wrong-pass")) != 401) state.SkipWithError("not refused");
    }
}
// Real time is measured because the hash is computed on the server's side while this thread merely
// waits.
BENCHMARK_CAPTURE(WrongPassword, real, "real")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WrongPassword, unknown, "nobody")->Unit(benchmark::kMillisecond)->UseRealTime();

void LoginDuringFlood(benchmark::State& state) {
    const std::string base = benchServer().url();
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < static_cast<int>(state.range(0)); ++t) {
        // t is copied because the loop changes it while the threads run; the other captures are
        // references, valid until the joins below.
        flood.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                const std::string name = "f" + std::to_string(t) + "_" + std::to_string(i);
                post(base + "/api/auth/register",
                     nlohmann::json(game::registeredUser{"bench", name, "secret1", "", ""}).dump());
                ++made;
            }
        });
    }
    for (auto _ : state) {
        if (post(base + "/api/auth/login", loginBody("real", "secret1")) != 200)
            state.SkipWithError("login refused");
    }
    // Each thread finishes its current request before it sees the flag. All must be joined before
    // the locals they refer to go away.
    stop = true;
    for (auto& t : flood)
        t.join();
    state.counters["registrations"] = made.load();
}
// The run with 0 flood threads is the baseline for the one with 8.
BENCHMARK(LoginDuringFlood)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
