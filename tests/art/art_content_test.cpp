// Every picture must load in the game's SVG rasteriser and stay inside what it can draw:
// an unsupported element is silently dropped there, so a picture would lose parts unseen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = QUORVI_CONTENT_DIR;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which then fails
// the viewBox check.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> allSvgs() {
    std::vector<fs::path> out;
    const fs::path art = kContent / "art";
    // The directory iterator would throw on a missing folder. An empty list is returned instead,
    // and the test reports it with its own assertion.
    if (!fs::exists(art)) return out;
    for (const auto& e : fs::recursive_directory_iterator(art)) {
        if (e.is_regular_file() && e.path().extension() == ".svg") out.push_back(e.path());
    }
    return out;
}

// Opaque pixels in a rendered picture; a picture that renders empty is broken.
int opaquePixels(SDL_Surface* s) {
    // In this format the bytes lie in memory as red, green, blue, alpha on any machine, so the
    // alpha of pixel x is at x * 4 + 3.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    int count = 0;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are stepped by the pitch in bytes and not by width * 4, because a surface may pad
        // its rows.
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            count += row[x * 4 + 3] > 128 ? 1 : 0;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return count;
}

}  // namespace

TEST(ArtContent, EverySvgStaysInsideTheRasterisersSubset) {
    const std::vector<fs::path> svgs = allSvgs();
    ASSERT_FALSE(svgs.empty());
    // The word boundary after the name means that "<use " is caught but a longer name such as
    // "<user" is not.
    const std::regex forbidden(
        R"(<\s*(text|filter|clipPath|mask|use|pattern|style|image|foreignObject)\b)");
    const std::regex styleAttr(R"(\sstyle\s*=)");
    const std::regex idDef(R"re(\sid="([^"]+)")re");
    const std::regex idRef(R"(url\(#([^)]+)\))");
    // Width must come before height, both as whole numbers without a unit: width="64" matches and
    // width="64px" does not.
    const std::regex size(R"re(<svg[^>]*\swidth="(\d+)"[^>]*\sheight="(\d+)")re");
    const std::regex viewBox(R"re(<svg[^>]*\sviewBox="[-\d. ]+")re");
    for (const auto& p : svgs) {
        SCOPED_TRACE(p.string());
        const std::string text = readFile(p);
        EXPECT_FALSE(std::regex_search(text, forbidden));
        EXPECT_FALSE(std::regex_search(text, styleAttr));
        EXPECT_TRUE(std::regex_search(text, viewBox));
        std::smatch m;
        // This has to be an ASSERT, because the two conversions below read the groups of the
        // match.
        ASSERT_TRUE(std::regex_search(text, m, size));
        const int w = std::stoi(m[1]);
        const int h = std::stoi(m[2]);

        // All ids are gathered before any reference is looked up, so a picture may use a gradient
        // above the place that defines it.
        std::set<std::string> ids;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), idDef);
             it != std::sregex_iterator(); ++it) {
            // insert() returns false in second when the id was already in the set.
            EXPECT_TRUE(ids.insert((*it)[1]).second) << "duplicate id " << (*it)[1];
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), idRef);
             it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(ids.count((*it)[1])) << "undefined gradient " << (*it)[1];
        }

        SDL_Surface* s = IMG_Load(p.string().c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, w);
        EXPECT_EQ(s->h, h);
        // More than a fiftieth of the area must be opaque: a 100 by 100 picture needs over 200
        // such pixels.
        EXPECT_GT(opaquePixels(s), w * h / 50) << "renders (almost) empty";
        SDL_FreeSurface(s);
    }
}

// Seven heroes with eight pictures each make 56 files. A failure names the hero and the part, and
// the loop goes on, so one run lists every gap.
TEST(ArtContent, EveryHeroHasItsPartsFullPictureAndPortrait) {
    const char* heroes[] = {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"};
    const char* parts[] = {"body",      "head",     "front_arm", "back_arm",
                           "front_leg", "back_leg", "full",      "portrait"};
    for (const char* hero : heroes) {
        for (const char* part : parts) {
            EXPECT_TRUE(fs::exists(kContent / "art/heroes" / hero / (std::string(part) + ".svg")))
                << hero << "/" << part;
        }
    }
}
