// The quorvi-server program as a child process: its first line, a clean stop on SIGTERM and
// SIGINT, and the database kept for the next start.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "test_server.h"
#include "tests/fixtures/local_server/local_server.h"

namespace server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The status line of the answer to one version check on a fresh connection, or what went
// wrong; gives up after `patience`.
std::string versionCheckStatusLine(int port, std::chrono::milliseconds patience) {
    const int fd = connectTo(port);
    if (fd < 0) return "connect failed";
    const std::string body = R"({"version":"0.1.0","deviceId":"d"})";
    const std::string request =
        "POST /api/app/version/check HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/json\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string answer = "no answer in time";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (got.find("\r\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (got.empty()) answer = "closed without an answer";
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        if (got.find("\r\n") != std::string::npos) answer = got.substr(0, got.find("\r\n"));
    }
    ::close(fd);
    return answer;
}

// Lines of the file, or only those holding `text`.
size_t linesIn(const std::filesystem::path& file, const std::string& text = "") {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find(text) != std::string::npos ? 1 : 0;
    return lines;
}

// Waits until the file holds a line with `text`.
bool lineAppears(const std::filesystem::path& file, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (linesIn(file, text) == 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(Process, PrintsWhereItListensAndStopsCleanlyKeepingTheData) {
    fixtures::LocalServer server;
    ASSERT_TRUE(server.running()) << server.firstLine();
    EXPECT_TRUE(
        std::regex_match(server.firstLine(), std::regex(R"(listening on http://127\.0\.0\.1:\d+)")))
        << server.firstLine();
    const int port = server.port();
    HttpClient client(server.baseUrl());
    Reply reg = client.post("/api/auth/register",
                            json(game::registeredUser{"d", "keeper", "secret1", "", ""}).dump());
    ASSERT_EQ(reg.status(), 200) << reg.body;
    int status = server.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A restart on the same port and database still knows the account.
    ASSERT_TRUE(server.start()) << server.firstLine();
    EXPECT_EQ(server.port(), port);
    Reply login =
        client.post("/api/auth/login", json(game::loggedUser{"keeper", "secret1", "d"}).dump());
    EXPECT_EQ(login.status(), 200) << login.body;
    status = server.stop(SIGINT);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A server killed outright leaves its last writes in the WAL file only (its index lived in the
// process's memory); the next start rebuilds the index from that file and loses nothing.
TEST(Process, AKilledServerKeepsWhatItHadWrittenForTheNextStart) {
    fixtures::LocalServer server;
    ASSERT_TRUE(server.running()) << server.firstLine();
    HttpClient client(server.baseUrl());
    Reply reg = client.post("/api/auth/register",
                            json(game::registeredUser{"d", "survivor", "secret1", "", ""}).dump());
    ASSERT_EQ(reg.status(), 200) << reg.body;
    const int status = server.stop(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(std::filesystem::exists(server.databasePath().string() + "-wal"));

    ASSERT_TRUE(server.start()) << server.firstLine();
    Reply login =
        client.post("/api/auth/login", json(game::loggedUser{"survivor", "secret1", "d"}).dump());
    EXPECT_EQ(login.status(), 200) << login.body;
    Reply profile = client.get("/api/player/profile", reg.json()["token"].get<std::string>());
    EXPECT_EQ(profile.status(), 200) << profile.body;
}

// The running server holds its database alone: a second server on the same file gives up with
// a clear error instead of sharing it, and the first goes on serving.
TEST(Process, ASecondServerOnTheSameDatabaseIsRefused) {
    fixtures::LocalServer server;
    ASSERT_TRUE(server.running()) << server.firstLine();
    // A second server that shared the file would run on: `timeout` ends it and the test fails.
    const std::string command = std::string("timeout 30 ") + QUORVI_SERVER_BIN +
                                " --port 0 --db '" + server.databasePath().string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
    EXPECT_EQ(output.find("listening on"), std::string::npos) << output;
    EXPECT_NE(output.find("database is locked"), std::string::npos) << output;
    EXPECT_EQ(versionCheckStatusLine(server.port(), 10s), "HTTP/1.1 200 OK");
}

// More idle connections than the process may hold descriptors: the server raises its soft limit
// to the hard one, neither spins nor floods its log, and still answers a new client quickly
// (idle connections make room for it).
TEST(Process, IdleConnectionsBeyondTheDescriptorLimitNeitherStallItNorFloodTheLog) {
    fixtures::LocalServerOptions options;
    options.softDescriptorLimit = 128;
    options.hardDescriptorLimit = 256;
    options.captureLog = true;
    fixtures::LocalServer server(options);
    ASSERT_TRUE(server.running()) << server.firstLine();

    std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
    }
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(Max open files\s+256\s+256)"))) << line;

    std::vector<int> idle;
    for (int i = 0; i < 600; ++i) {
        const int fd = connectTo(server.port());
        if (fd >= 0) idle.push_back(fd);
    }
    EXPECT_GT(idle.size(), 300u);
    EXPECT_TRUE(lineAppears(server.logPath(), "connections open"));  // at the cap
    EXPECT_EQ(versionCheckStatusLine(server.port(), 10s), "HTTP/1.1 200 OK");
    // Not a wait for the server: a second and a half in which a spinning accept loop would
    // write thousands of lines.
    std::this_thread::sleep_for(1500ms);
    EXPECT_LT(linesIn(server.logPath()), 20u);

    for (int fd : idle)
        ::close(fd);
    EXPECT_EQ(versionCheckStatusLine(server.port(), 10s), "HTTP/1.1 200 OK");
    const int status = server.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// WebSocket upgrades on fresh connections, held open without a join; returns the sockets.
std::vector<int> holdWebSockets(int port, int count) {
    const std::string upgrade =
        "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port);
        if (fd < 0) continue;
        ::send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    return held;
}

fixtures::LocalServerOptions lowDescriptorLimit(std::vector<std::string> extraArgs = {}) {
    fixtures::LocalServerOptions options;
    options.softDescriptorLimit = 128;
    options.hardDescriptorLimit = 128;
    options.captureLog = true;
    options.extraArgs = std::move(extraArgs);
    return options;
}

// The game server's WebSockets count against the connection cap too, so that a flood of them
// pauses accepting before the descriptors run out.
TEST(Process, WebSocketsCountAgainstTheConnectionCap) {
    fixtures::LocalServer server(lowDescriptorLimit());
    ASSERT_TRUE(server.running()) << server.firstLine();
    std::vector<int> held = holdWebSockets(server.port(), 300);
    EXPECT_TRUE(lineAppears(server.logPath(), "connections open"));
    EXPECT_EQ(linesIn(server.logPath(), "accept failed"), 0u);
    for (int fd : held)
        ::close(fd);
    EXPECT_EQ(versionCheckStatusLine(server.port(), 10s), "HTTP/1.1 200 OK");
}

// With a connection cap above the descriptor limit, a flood of WebSockets (which idle
// connections cannot make room for) runs the process out of descriptors: accepting then waits
// instead of spinning, and says so once a second.
TEST(Process, OutOfDescriptorsTheAcceptLoopWaitsAndLogsOnceASecond) {
    fixtures::LocalServer server(lowDescriptorLimit({"--max-connections", "100000"}));
    ASSERT_TRUE(server.running()) << server.firstLine();
    std::vector<int> held = holdWebSockets(server.port(), 300);
    EXPECT_TRUE(lineAppears(server.logPath(), "accept failed"));  // it did run out
    // Not a wait for the server: two seconds in which a spinning accept loop would write
    // thousands of lines, and one that logs once a second two or three.
    std::this_thread::sleep_for(2s);
    EXPECT_LT(linesIn(server.logPath()), 60u);
    for (int fd : held)
        ::close(fd);
    EXPECT_EQ(versionCheckStatusLine(server.port(), 10s), "HTTP/1.1 200 OK");
}

TEST(Process, HelpListsTheOptions) {
    FILE* pipe = popen(QUORVI_SERVER_BIN " --help", "r");
    ASSERT_TRUE(pipe);
    std::string help;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        help += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    for (const char* option :
         {"--host", "--port", "--db", "--site-url", "--min-version", "--maintenance"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace server::testing
