// The quorvi-server program as a child process: its first line, a clean stop on SIGTERM and
// SIGINT, and the database kept for the next start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>

#include "test_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

// A running quorvi-server child; its standard output is read until the first line.
struct Child {
    pid_t pid = -1;
    std::string firstLine;
    int port = 0;

    explicit Child(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(QUORVI_SERVER_BIN, QUORVI_SERVER_BIN, "--port", "0", "--db", db.c_str(),
                  "--log-level", "warn", "--fast-password-hash", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            firstLine += c;
        close(out[0]);
        std::smatch m;
        if (std::regex_match(firstLine, m,
                             std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) {
            port = std::stoi(m[1]);
        }
    }

    int stop(int signal) {
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    ~Child() {
        if (pid > 0) stop(SIGKILL);
    }
};

TEST(Process, PrintsWhereItListensAndStopsCleanlyKeepingTheData) {
    auto dir = std::filesystem::temp_directory_path() /
               ("quorvi-process-test-" + std::to_string(std::random_device{}()));
    std::string db = (dir / "server.db").string();
    for (int signal : {SIGTERM, SIGINT}) {
        Child child(db);
        ASSERT_GT(child.port, 0) << child.firstLine;
        HttpClient client("http://127.0.0.1:" + std::to_string(child.port));
        if (signal == SIGTERM) {
            Reply reg =
                client.post("/api/auth/register",
                            json(game::registeredUser{"d", "keeper", "secret1", "", ""}).dump());
            ASSERT_EQ(reg.status(), 200) << reg.body;
        } else {
            Reply login = client.post("/api/auth/login",
                                      json(game::loggedUser{"keeper", "secret1", "d"}).dump());
            EXPECT_EQ(login.status(), 200) << login.body;
        }
        int status = child.stop(signal);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server::testing
