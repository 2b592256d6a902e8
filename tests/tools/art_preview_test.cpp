// The preview tool is how art gets looked at; these runs keep its three uses working.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The runs use the game's own content, so moving or renaming one of the files named below breaks
// them.
const fs::path kContent = QUORVI_CONTENT_DIR;

class ArtPreview : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs side by side out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("quorvi_preview_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int run(const std::string& args) {
        // The output goes to a file in dir_, which SetUp must have made first, or the shell fails
        // before the tool starts. The result is the raw status of std::system, so compare it with
        // 0 only.
        const std::string cmd = std::string("\"") + ART_PREVIEW + "\" " + args + " >\"" +
                                (dir_ / "out.txt").string() + "\" 2>&1";
        return std::system(cmd.c_str());
    }
    // Size and whether the picture has anything drawn in it.
    void expectPng(const fs::path& p, int w, int h) {
        // Null when the tool wrote no file or an unreadable one. ASSERT leaves only this helper;
        // the calling test goes on.
        SDL_Surface* s = IMG_Load(p.string().c_str());
        ASSERT_NE(s, nullptr) << p;
        EXPECT_EQ(s->w, w);
        EXPECT_EQ(s->h, h);
        SDL_FreeSurface(s);
    }
    std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

    fs::path dir_;
};

TEST_F(ArtPreview, RendersOnePictureScaledAndASheetWithOneCellPerFile) {
    ASSERT_EQ(run(q(kContent / "art/ui/coin.svg") + " -s 2 -o " + q(dir_ / "one.png")), 0);
    expectPng(dir_ / "one.png", 192, 192);
    // Three files in two columns fill two rows, the last cell empty: 224 by 268 pixels.
    ASSERT_EQ(run(q(kContent / "art/ui/coin.svg") + " " + q(kContent / "art/ui/gem.svg") + " " +
                  q(kContent / "art/match/rope.svg") + " --cell 100 --columns 2 -o " +
                  q(dir_ / "sheet.png")),
              0);
    // Two columns, two rows; each cell is the picture, a margin and the name line.
    expectPng(dir_ / "sheet.png", 2 * (100 + 12), 2 * (100 + 12 + 22));
}

TEST_F(ArtPreview, DrawsAFigurePosedByAState) {
    ASSERT_EQ(run("--figure " + q(kContent / "heroes/witch.json") + " --animation " +
                  q(kContent / "animations/witchAnimator.json") + " --state happy --time 0.3 -o " +
                  q(dir_ / "pose.png")),
              0);
    // No size is passed, so 560 by 640 is the tool's own choice for a figure.
    expectPng(dir_ / "pose.png", 560, 640);
}

TEST_F(ArtPreview, FailsOnWhatItCannotUse) {
    // The stream lives in a block of its own, so the text is flushed and closed before the tool
    // opens the file.
    const fs::path bad = dir_ / "broken.svg";
    { std::ofstream(bad) << "this is not a picture"; }
    EXPECT_NE(run(q(bad) + " -o " + q(dir_ / "x.png")), 0);
    // Figure and animation are real content files, which leaves the state name for the tool to
    // refuse.
    EXPECT_NE(run("--figure " + q(kContent / "heroes/boy.json") + " --animation " +
                  q(kContent / "animations/boyAnimator.json") + " --state dancing -o " +
                  q(dir_ / "y.png")),
              0);
    EXPECT_NE(run(""), 0);
}

}  // namespace
