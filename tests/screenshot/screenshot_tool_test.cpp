/*
 * Runs the screenshot tool as a separate process and judges it by its exit status and by the PNG
 * it leaves behind. The fixture gives a test its own scratch directory, builds the shell command
 * and turns the result into a number. Picture then loads the PNG back, so the checks work on
 * decoded pixels rather than on file bytes. The dummy SDL drivers are put in the environment
 * first, because the child process inherits them and so needs no screen or sound card.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ScreenshotToolTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Process id and test name together keep test processes running side by side out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("quorvi-shot-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A path as one shell word (build and temporary paths may hold spaces).
    static std::string q(const fs::path& path) { return "'" + path.string() + "'"; }

    // The tool's exit status.
    int run(const std::string& args) {
        // The tool's complaints go into the scratch directory, so expected failures do not clutter
        // the test output.
        std::string command =
            q(QUORVI_SCREENSHOT_TOOL) + " " + args + " 2>" + q(dir_ / "stderr.txt");
        int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code, so it has to be unpacked. A run that
        // did not exit normally becomes -1, which cannot pass for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

struct Picture {
    explicit Picture(const fs::path& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        // A fixed 32-bit format lets brightness() read a pixel as one Uint32. If loading fails,
        // surface stays null, which a test must check before it reads pixels.
        if (loaded) surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() { SDL_FreeSurface(surface); }
    int brightness(int x, int y) const {
        // The pitch is in bytes, so the row is stepped to before the cast to 32-bit pixels. The
        // result runs from 0 (black) to 765 (white).
        auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
        return static_cast<int>(((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff));
    }
    SDL_Surface* surface = nullptr;
};

TEST_F(ScreenshotToolTest, WritesTheSandboxAndShootsAnOpenPopup) {
    ASSERT_EQ(run("Sandbox " + q(dir_ / "plain.png")), 0);
    ASSERT_EQ(run("Sandbox " + q(dir_ / "popup.png") + " --seconds 0.5 --press playBtn@0.1"), 0);
    Picture plain(dir_ / "plain.png");
    Picture popup(dir_ / "popup.png");
    ASSERT_NE(plain.surface, nullptr);
    ASSERT_NE(popup.surface, nullptr);
    EXPECT_EQ(plain.surface->w, 1920);
    EXPECT_EQ(plain.surface->h, 1080);
    // A finished picture, not a blank: a bright sky, with the title drawn in white on it.
    EXPECT_GT(plain.brightness(960, 205), 500);
    int white = 0;
    for (int y = 40; y < 160; y += 2)
        for (int x = 660; x < 1260; x += 2)
            white += plain.brightness(x, y) > 740;
    // The grid holds 60 x 300 = 18000 samples, so more than about one in eighteen must be nearly
    // pure white.
    EXPECT_GT(white, 1000);
    // The popup's dim panel darkens the grass at the bottom corner.
    EXPECT_LT(popup.brightness(40, 1060), plain.brightness(40, 1060) * 3 / 4);
}

TEST_F(ScreenshotToolTest, FailsClearlyOnBadRequests) {
    const fs::path out = dir_ / "out.png";
    EXPECT_NE(run("NoSuchScene " + q(out)), 0);
    EXPECT_NE(run("Sandbox " + q(out) + " --press playBtn"), 0);
    EXPECT_NE(run("Sandbox " + q(out) + " --frames 10 --press playBtn@5"), 0);
    EXPECT_NE(run("Sandbox " + q(out) + " --seconds 1 --press noSuchButton@0.5"), 0);
    EXPECT_NE(run("Sandbox " + q(out) + " --frames 0"), 0);
    // The refusals above must come before the tool writes its output file.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(run("Sandbox " + q(dir_ / "missing-dir" / "out.png")), 0);
}

}  // namespace
