// Requests per second and p99 latency of the web API under wrk, a second process.
// The server runs in this process on two connection threads pinned to the first two cores;
// wrk runs pinned to the next cores. Its clock moves six seconds on at every reading, so that a
// battle may be ended right after it starts (the server wants a few seconds of play between).
//
//   build/bin/bench_web_api [--benchmark_filter=Profile]
// Environment: QUORVI_BENCH_SECONDS (default 10), QUORVI_BENCH_CONNECTIONS (default 64).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sched.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "game/state/records/records_json.h"
#include "server/app/server_app.h"

namespace {

// An unset or empty variable gives the fallback. Text that starts with no number gives 0 instead,
// since that is what atoi returns for it.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// libcurl may call this several times for one response, each time with the next piece, so it
// appends. Returning any count other than size * n would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

std::string post(const std::string& url, const std::string& body) {
    std::string reply;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Setting the fields turns the request into a POST. libcurl keeps only the pointer, so `body`
    // has to outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_perform(curl);
    // The header list also belongs to the caller and is read during the transfer, so it is freed
    // only afterwards.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

class BenchServer {
public:
    BenchServer() {
        dir_ =
            std::filesystem::temp_directory_path() / ("quorvi-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        spdlog::set_level(spdlog::level::warn);
        // The mask is set before the app exists because a thread takes its creator's mask when it
        // is created. Processes started later from this thread inherit it too, which is why runWrk
        // moves wrk elsewhere with taskset.
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(0, &cpus);
        CPU_SET(1, &cpus);
        sched_setaffinity(0, sizeof cpus, &cpus);  // the pool's threads inherit it

        server::ServerApp::Options options;
        options.port = 0;
        options.dbPath = (dir_ / "bench.db").string();
        options.threads = envInt("QUORVI_BENCH_SERVER_THREADS", 2);
        options.hashCost = server::HashCost::minimal;
        // Reading number n, counted from 0, is the real time plus 6000 * n ms: two readings 10 ms
        // apart differ by 6010 ms. Server threads may read at once, so the count is atomic;
        // nothing else is ordered by it, so relaxed is enough.
        options.clock = [this] {
            int64_t real = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
            return real + 6000 * ticks_.fetch_add(1, std::memory_order_relaxed);
        };
        app_ = std::make_unique<server::ServerApp>(options);
        app_->start();
        // run() gets its own thread so that the constructor can return and this thread can
        // register players and start wrk.
        runner_ = std::thread([this] { app_->run(); });
    }

    ~BenchServer() {
        // The order matters: stop() lets run() return, join() waits for that, and the app is
        // destroyed before the directory holding its database is removed.
        app_->stop();
        runner_.join();
        app_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string url() const { return app_->baseUrl(); }

    // Returns the token for the new player, or an empty string when the JSON reply has none.
    std::string registerPlayer(const std::string& name) {
        game::registeredUser body{"bench", name, "secret1", "", ""};
        auto reply =
            nlohmann::json::parse(post(url() + "/api/auth/register", nlohmann::json(body).dump()));
        return reply.value("token", "");
    }

private:
    std::filesystem::path dir_;
    std::atomic<int64_t> ticks_{0};
    std::unique_ptr<server::ServerApp> app_;
    std::thread runner_;
};

// The server starts at the first call and is shared by the benchmarks, so players registered by
// one are still in the database for the next. It is torn down at process exit.
BenchServer& benchServer() {
    static BenchServer server;
    return server;
}

struct WrkResult {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long errors = 0;
    std::string output;
};

// Milliseconds pass through unchanged: 850 us gives 0.85 and 1.2 s gives 1200.
double toMs(double value, const std::string& unit) {
    if (unit == "us") return value / 1000;
    if (unit == "s") return value * 1000;
    return value;
}

WrkResult runWrk(const std::string& env, int threads, int connections, const std::string& script,
                 const std::string& path) {
    int seconds = envInt("QUORVI_BENCH_SECONDS", 10);
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    // Cores 0 and 1 are left to the server. With 8 cores the range is 2-5, with 4 it is 2-3; with
    // three or fewer there is no pinning and wrk keeps the inherited mask.
    std::string pin =
        cores > 3 ? "taskset -c 2-" + std::to_string(std::min(cores - 1, 5)) + " " : "";
    // `env` is a NAME=value prefix for the shell, so the variable reaches wrk through taskset.
    // popen captures only standard output; 2>&1 adds the error text, so a wrk that can't start
    // leaves its reason in the output.
    std::string command = env + " " + pin + "wrk --latency -t" + std::to_string(threads) + " -c" +
                          std::to_string(connections) + " -d" + std::to_string(seconds) + "s -s " +
                          QUORVI_WRK_SCRIPTS + "/" + script + " " + benchServer().url() + path +
                          " 2>&1";
    WrkResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[4096];
    while (fgets(line, sizeof line, pipe))
        result.output += line;
    pclose(pipe);
    std::smatch m;
    // When the line is absent the rate stays 0, which report() takes as a failed run.
    if (std::regex_search(result.output, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        result.requestsPerSecond = std::stod(m[1]);
    }
    if (std::regex_search(result.output, m, std::regex(R"(99%\s+([0-9.]+)(us|ms|s))"))) {
        result.p99Ms = toMs(std::stod(m[1]), m[2]);
    }
    if (std::regex_search(result.output, m, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))"))) {
        result.errors += std::stol(m[1]);
    }
    // Each "refused:" in the output counts as one error, on top of the non-2xx total. Advancing
    // `at` by one keeps the search from finding the same place again.
    size_t refused = 0;
    for (size_t at = 0; (at = result.output.find("refused:", at)) != std::string::npos; ++at) {
        ++refused;
    }
    result.errors += static_cast<long>(refused);
    return result;
}

void report(benchmark::State& state, const WrkResult& r) {
    state.counters["req_per_s"] = r.requestsPerSecond;
    state.counters["p99_ms"] = r.p99Ms;
    state.counters["errors"] = static_cast<double>(r.errors);
    // The whole wrk output becomes the error message, so the cause shows in the benchmark's own
    // report.
    if (r.requestsPerSecond == 0) state.SkipWithError(r.output.c_str());
    if (size_t at = r.output.find("refused:"); at != std::string::npos) {
        // Only the first such line, up to its line end, becomes the label.
        state.SetLabel(r.output.substr(at, r.output.find('\n', at) - at));
    }
}

void ProfileRead(benchmark::State& state) {
    std::string token = benchServer().registerPlayer("reader");
    int connections = envInt("QUORVI_BENCH_CONNECTIONS", 64);
    for (auto _ : state) {
        report(state, runWrk("QUORVI_TOKEN=" + token, 2, connections, "profile.lua",
                             "/api/player/profile"));
    }
}
// One iteration is a full wrk run of several seconds, so a single one suffices. Real time is used
// because the load comes from another process, and this thread mostly waits on the pipe.
BENCHMARK(ProfileRead)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void StartedEndedPair(benchmark::State& state) {
    // This is the thread count, the connection count and the number of players, so there is one
    // connection and one token per wrk thread.
    int threads = 16;
    std::string tokens;
    for (int i = 0; i < threads; ++i) {
        if (!tokens.empty()) tokens += ',';
        tokens += benchServer().registerPlayer("pair" + std::to_string(i));
    }
    for (auto _ : state) {
        WrkResult r = runWrk("QUORVI_TOKENS=" + tokens, threads, threads, "match_pair.lua", "/");
        report(state, r);
        // A pair is two requests, so 8000 requests per second are 4000 pairs.
        state.counters["pairs_per_s"] = r.requestsPerSecond / 2;
    }
}
BENCHMARK(StartedEndedPair)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
