// The quorvi-server program as a child process: its first line, a clean stop on SIGTERM and
// SIGINT, and the database kept for the next start.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <regex>

#include "test_server.h"
#include "tests/fixtures/local_server/local_server.h"

namespace server::testing {
namespace {

using nlohmann::json;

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
