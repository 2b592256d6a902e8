// A returning player's cold start: the time from starting a new game process to its main menu
// filled from the web API (loading screen, its one-second wait, the menu scene, internet and
// version checks, profile, heroes, shop, settings). Each run is a fresh process of this program
// (`--child`), headless, its frames paced at 60 per second of real time, against a local
// server in this process that knows the player and the device. The aim: 1 s + at most 150 ms.
//
//   build-release/bin/bench_startup [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/registry/register_game.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "game/screens/main_menu/main_menu_controller.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/records_json.h"
#include "game/state/records/request_bodies.h"
#include "platform/device/device.h"
#include "platform/http/http_client.h"
#include "platform/storage/data_directory.h"
#include "server/app/server_app.h"

extern char** environ;

namespace {

std::string self;

// The game: from here to a filled menu, then "filled" on standard output.
int runChild(const std::string& apiBase, const std::string& dataDir) {
    spdlog::set_level(spdlog::level::off);
    game::Config config;
    config.mainUrl = apiBase + "/api";
    config.internetCheckUrl = apiBase + "/";
    config.wsUrl = "ws://127.0.0.1:1/ws";
    game::Config::install(config);
    engine::Engine engine(std::make_unique<engine::HeadlessBackend>());
    game::registerGame(engine, {dataDir});
    engine.scenes().load(game::firstScene());
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 60 * 30; ++frame) {
        engine.runFrame();
        if (engine.scenes().activeSceneName() == "MainMenu")
            if (auto* menu = engine.findFirst<game::MainMenuController>(); menu && menu->filled()) {
                std::puts("filled");
                std::fflush(stdout);
                return 0;
            }
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return 1;
}

class Server {
public:
    Server() {
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvi-bench-startup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "game");
        spdlog::set_level(spdlog::level::warn);
        server::ServerApp::Options options;
        options.port = 0;
        options.dbPath = (dir_ / "bench.db").string();
        options.hashCost = server::HashCost::minimal;
        app_ = std::make_unique<server::ServerApp>(options);
        app_->start();
        runner_ = std::thread([this] { app_->run(); });
        // A returning player: the device is known and a login is stored.
        platform::setDataDirectory((dir_ / "game").string() + "/");
        const std::string device = platform::deviceId();
        post("/api/app/version/check",
             nlohmann::json(game::VersionCheckBody{platform::applicationVersion(), device}).dump());
        auto reply = nlohmann::json::parse(post(
            "/api/auth/register",
            nlohmann::json(game::registeredUser{device, "bencher", "secret1", "", ""}).dump()));
        game::LocalStorage::saveAuthData([] {}, reply.value("token", ""), true, false, true);
    }
    ~Server() {
        app_->stop();
        runner_.join();
        std::filesystem::remove_all(dir_);
    }
    std::string url() const { return app_->baseUrl(); }
    std::string dataDir() const { return (dir_ / "game").string(); }

private:
    std::string post(const std::string& path, const std::string& body) {
        // The game's own client; its answers come on its worker thread here.
        std::promise<std::string> answer;
        platform::HttpClient client([](std::function<void()> fn) { fn(); });
        client.post(
            {url() + path, {{"Content-Type", "application/json"}}, body},
            [&](std::string text) { answer.set_value(std::move(text)); },
            [&](platform::HttpError) { answer.set_value("{}"); });
        return answer.get_future().get();
    }

    std::filesystem::path dir_;
    std::unique_ptr<server::ServerApp> app_;
    std::thread runner_;
};

// Seconds from spawning the game to its "filled"; negative when it never got there.
double coldStart(const Server& server) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {self, "--child", server.url(), server.dataDir()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    char line[16] = {};
    const auto got = read(out[0], line, sizeof line - 1);
    const auto end = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || std::strncmp(line, "filled", 6) != 0) return -1;
    return std::chrono::duration<double>(end - begin).count();
}

void BM_ReturningPlayerColdStart(benchmark::State& state) {
    static Server server;
    for (auto _ : state) {
        const double seconds = coldStart(server);
        if (seconds < 0) {
            state.SkipWithError("the game did not reach a filled main menu");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ReturningPlayerColdStart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)  // the median is among the aggregates
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    self = std::filesystem::read_symlink("/proc/self/exe").string();
    if (argc == 4 && std::string(argv[1]) == "--child") return runChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
