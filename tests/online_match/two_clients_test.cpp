// Two whole game clients, each in a process of its own (online_runner), play one online match
// against each other through the real quorvi-server, its bot turned off so that they meet.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixtures/local_server/local_server.h"
#include "tests/online_match/runner_process.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(TwoClients, PlayOneMatchAgainstEachOther) {
    fixtures::LocalServer server({.extraArgs = {"--bot-after", "0"}});
    ASSERT_TRUE(server.running()) << server.firstLine();
    const fs::path dir = server.directory() / "clients";
    // Ann buys freeze pulling and plays it with 20 seconds left; Bob brings nothing.
    const std::string ws = "ws://127.0.0.1:" + std::to_string(server.port()) + "/ws";
    fixtures::RunnerProcess ann(dir, "ann", server.apiUrl(), ws,
                                {"--buy", "1", "--booster", "1@20"});
    fixtures::RunnerProcess bob(dir, "bob", server.apiUrl(), ws, {});
    const int annExit = ann.wait(std::chrono::seconds(170));
    const int bobExit = bob.wait(std::chrono::seconds(20));
    const json a = ann.report();
    const json b = bob.report();
    ASSERT_EQ(annExit, 0) << "ann's log:\n" << ann.log() << "\nbob's log:\n" << bob.log();
    ASSERT_EQ(bobExit, 0) << "bob's log:\n" << bob.log() << "\nann's log:\n" << ann.log();
    SCOPED_TRACE("ann: " + a.dump() + "\nbob: " + b.dump());

    EXPECT_EQ(a["foundRival"], "bob");
    EXPECT_EQ(b["foundRival"], "ann");
    EXPECT_EQ(a["rivalName"], "bob");
    EXPECT_EQ(b["rivalName"], "ann");
    // The winners agree: one's victory is the other's defeat, or both drew.
    const bool annWon = a["playerFlag"], bobWon = b["playerFlag"];
    EXPECT_FALSE(annWon && bobWon);
    EXPECT_EQ(annWon, bool(b["rivalFlag"]));
    EXPECT_EQ(bobWon, bool(a["rivalFlag"]));
    if (!annWon && !bobWon) {
        EXPECT_TRUE(a["victory"]);
        EXPECT_TRUE(b["victory"]);
    }
    EXPECT_EQ(double(a["finalRope"]), -double(b["finalRope"]));
    // No rope reached a line: the server's clock ended the match, and both windows' clocks
    // reached 00:00 with it (each follows the server's seconds, so they meet within a frame or
    // two of scheduling; a clock of its own used to end a second apart), and both reported it.
    ASSERT_LE(std::abs(double(a["finalRope"])), 2.2);
    EXPECT_TRUE(a["timesUp"]);
    EXPECT_TRUE(b["timesUp"]);
    const std::int64_t annZero = a["clockZeroAtMs"], bobZero = b["clockZeroAtMs"];
    EXPECT_GT(annZero, 0);
    EXPECT_GT(bobZero, 0);
    EXPECT_LE(std::abs(annZero - bobZero), 150);
    // Freeze pulling froze only its rival.
    EXPECT_FALSE(a["frozen"]);
    EXPECT_TRUE(b["frozen"]);
    // Each stored profile is the server's, and the gold earned is what the panel counted.
    EXPECT_EQ(a["stored"], a["server"]);
    EXPECT_EQ(b["stored"], b["server"]);
    for (const json* r : {&a, &b}) {
        const int earned = std::stoi(std::string((*r)["earnedCoin"]));
        EXPECT_EQ(earned, int((*r)["server"]["coin"]) - int((*r)["coinBefore"]));
        // The reward less the entry fee (20) and 34 per bought booster.
        const bool won = (*r)["playerFlag"], lost = (*r)["rivalFlag"];
        const int reward = won ? 60 : lost ? 10 : 30;
        EXPECT_EQ(earned, reward - 20 - 34 * int((*r)["bought"]));
    }
}

}  // namespace
