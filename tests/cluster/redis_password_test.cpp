// Redis asks for a password: a node reads it from a file or the environment, never from its
// command line, and never writes it to its log. A node with a wrong password, or with none,
// refuses to start and says why, instead of serving with limits that no longer count together.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/cluster/redis_client.h"
#include "tests/fixtures/cluster_services/cluster_services.h"
#include "tests/fixtures/local_server/local_server.h"

namespace server {
namespace {

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RedisPassword, ANodeStartsOnlyWithTheRightOneAndNeverLogsIt) {
    QUORVI_NEED_POSTGRES();
    QUORVI_NEED_REDIS();
    auto& redis = fixtures::LocalRedis::shared();
    const auto wrongFile = redis.dir() / "wrong-password";
    std::ofstream(wrongFile) << "not-" << redis.password() << "\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* environment;  // QUORVI_REDIS_PASSWORD, or null
        bool starts;
    } cases[] = {
        {"from a file", {"--redis-password-file", redis.passwordFile().string()}, nullptr, true},
        {"from the environment", {}, redis.password().c_str(), true},
        {"a wrong one", {"--redis-password-file", wrongFile.string()}, nullptr, false},
        {"none", {}, nullptr, false},
        {"a file that is not there", {"--redis-password-file", "/nonexistent/pw"}, nullptr, false},
    };
    const std::string store = fixtures::LocalPostgres::shared().freshDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment) {
            ::setenv("QUORVI_REDIS_PASSWORD", c.environment, 1);
        } else {
            ::unsetenv("QUORVI_REDIS_PASSWORD");
        }
        fixtures::LocalServerOptions o;
        o.captureLog = true;
        o.logLevel = "debug";
        o.extraArgs = {"--store", store, "--redis", redis.address()};
        o.extraArgs.insert(o.extraArgs.end(), c.args.begin(), c.args.end());
        o.startTimeoutSeconds = 20;
        fixtures::LocalServer node(o);
        ::unsetenv("QUORVI_REDIS_PASSWORD");
        EXPECT_EQ(node.running(), c.starts) << node.firstLine();
        const std::string log = read(node.logPath());
        if (!c.starts) {
            EXPECT_NE(log.find("Redis"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find(redis.password()), std::string::npos) << log;
    }
}

TEST(RedisPassword, IsNeverPartOfTheAddress) {
    for (const char* address : {"redis://:hunter2@127.0.0.1:6379", "redis://me:hunter2@host"}) {
        try {
            parseRedisAddress(address);
            ADD_FAILURE() << address << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(parseRedisAddress("redis://127.0.0.1:6390").port, 6390);
}

}  // namespace
}  // namespace server
