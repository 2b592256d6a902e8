// One online_runner (a whole headless game client) in a process of its own, pointed at a web
// API and a game server address, its output in a log file and its report in a JSON file of
// its own. Killed when dropped before it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fixtures {

class RunnerProcess {
public:
    // `api`: http://HOST:PORT/api; `ws`: ws://HOST:PORT/ws; `extra`: more of its options.
    RunnerProcess(const std::filesystem::path& dir, const std::string& name, const std::string& api,
                  const std::string& ws, std::vector<std::string> extra)
        : log_(dir / (name + ".log")), report_(dir / (name + ".json")) {
        std::filesystem::create_directories(dir / name);
        std::vector<std::string> args{QUORVI_ONLINE_RUNNER,
                                      "--api",
                                      api,
                                      "--ws",
                                      ws,
                                      "--data-dir",
                                      (dir / name).string(),
                                      "--name",
                                      name,
                                      "--report",
                                      report_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunnerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    // The exit status, or -1 when it did not end within the time.
    int wait(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    nlohmann::json report() const {
        std::ifstream in(report_);
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string log() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path log_, report_;
    pid_t pid_ = -1;
};

}  // namespace fixtures
