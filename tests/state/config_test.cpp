/*
 * Feeds JSON text to loadConfigFile through a real file and checks two results side by side: the
 * config that comes out and the list of problems found on the way. The fixture gives each test a
 * directory of its own, made before the body runs and deleted after it. The last test installs a
 * config for the whole process and then puts the defaults back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game/state/config/config.h"

namespace game {
namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvi-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path write(const std::string& text) {
        auto p = dir_ / "settings.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller opens the returned path.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::filesystem::path dir_;
};

TEST_F(ConfigFileTest, KeysOverrideDefaultsOneByOne) {
    auto load = loadConfigFile(
        write(R"({"mainUrl":"https://api.example.org/api/","supportEmail":"help@example.org"})"));
    EXPECT_TRUE(load.problems.empty());
    // A trailing slash is dropped on load: ".../api/" comes out as ".../api".
    EXPECT_EQ(load.config.mainUrl, "https://api.example.org/api");
    EXPECT_EQ(load.config.supportEmail, "help@example.org");
    EXPECT_EQ(load.config.wsUrl, Config{}.wsUrl);
}

TEST_F(ConfigFileTest, DeeplyNestedFileKeepsTheDefaults) {
    auto load = loadConfigFile(write(R"({"mainUrl":"https://x.example/api","extra":)" +
                                     std::string(50000, '[') + std::string(50000, ']') + "}"));
    // mainUrl is valid and stands before the deep part, yet it is not taken over: a file refused
    // for its depth changes nothing.
    EXPECT_EQ(load.config.mainUrl, Config{}.mainUrl);
    ASSERT_EQ(load.problems.size(), 1u);
    EXPECT_NE(load.problems[0].find("nested deeper than"), std::string::npos);
}

TEST_F(ConfigFileTest, BrokenFilesKeepTheDefaultsAndSayWhy) {
    struct Case {
        const char* text;
        std::size_t problems;
        const char* mainUrl;
    };
    const std::string def = Config{}.mainUrl;
    // A null mainUrl in a case means that the default is expected. The last case differs from a
    // real key only in letter case, and that is reported as a problem.
    for (const Case& c : {
             Case{"{\"mainUrl\": \"https://x/api\"", 1, nullptr},  // cut off
             Case{"[1,2]", 1, nullptr},
             Case{"", 1, nullptr},
             Case{R"({"mainUrl": 5, "wsUrl": "ws://h"})", 1, nullptr},
             Case{R"({"mainurl": "https://typo/api"})", 1, nullptr},
         }) {
        auto load = loadConfigFile(write(c.text));
        EXPECT_EQ(load.problems.size(), c.problems) << c.text;
        EXPECT_EQ(load.config.mainUrl, c.mainUrl ? c.mainUrl : def) << c.text;
    }
    // A missing file also gives the defaults, but counts as normal and reports nothing.
    EXPECT_TRUE(loadConfigFile(dir_ / "absent.json").problems.empty());
}

TEST_F(ConfigFileTest, InstalledConfigIsTheCurrentOne) {
    write(R"({"webSiteUrl":"https://quorvi.example"})");
    // Takes the directory, not the file, and finds settings.json in it.
    installConfigFrom(dir_);
    EXPECT_EQ(Config::current().webSiteUrl, "https://quorvi.example");
    Config::install(Config{});
    EXPECT_EQ(Config::current().webSiteUrl, Config{}.webSiteUrl);
}

}  // namespace
}  // namespace game
