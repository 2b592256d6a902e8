// art-preview: renders SVG art to PNG so that a picture can be looked at without the game.
// One file gives one picture at its natural size (or scaled); several files give a contact
// sheet with each file's name below its cell. Runs without a window (dummy video driver).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "figure_pose.h"

namespace {

// Lets unique_ptr release surfaces through SDL, so the early returns below need no cleanup for
// them.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The values given here are the defaults for options left out. cell, columns and font matter only
// for a sheet, scale only for a single picture or a figure, and animation, state and time only
// together with rig.
struct Options {
    std::vector<std::string> inputs;
    std::string output = "preview.png";
    double scale = 1.0;
    int cell = 256;
    int columns = 6;
    std::string background = "checker";
    std::string tint;
    bool mirror = false;
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string rig;
    std::string animation;
    std::string state;
    double time = 0;
};

// Takes six hex digits with or without a leading #, so #336699 gives 51, 102, 153 at full opacity;
// each cast keeps just the low eight bits. Anything else, short forms such as #369 included,
// returns false and leaves out unset.
bool parseColour(const std::string& hex, SDL_Color& out) {
    std::string h = hex;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    if (h.size() != 6 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    const unsigned long v = std::strtoul(h.c_str(), nullptr, 16);
    out = {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
    return true;
}

// Natural size first, so the scale and the cell fit keep the picture's own proportions.
SurfacePtr loadSvg(const std::string& path, int width, int height) {
    // A width and height of 0 ask for the natural size. The result is null when the file cannot be
    // opened or decoded.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return nullptr;
    if (std::filesystem::path(path).extension() != ".svg") {
        // Rendered PNGs (poses, screenshots) go on a sheet too, scaled like the pictures.
        SurfacePtr raw(IMG_Load_RW(rw, 1));
        // The 1 passed to IMG_Load_RW makes it close the stream, so this branch must not; the SVG
        // loader below leaves the stream open for its caller.
        if (!raw || (width == 0 && height == 0)) return raw;
        SurfacePtr scaled(
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
        if (!scaled) return nullptr;
        // With blending off the pixels are copied together with their alpha, instead of being
        // mixed into the empty surface.
        SDL_SetSurfaceBlendMode(raw.get(), SDL_BLENDMODE_NONE);
        SDL_BlitScaled(raw.get(), nullptr, scaled.get(), nullptr);
        return scaled;
    }
    SurfacePtr s(IMG_LoadSizedSVG_RW(rw, width, height));
    SDL_RWclose(rw);
    return s;
}

SurfacePtr newCanvas(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
}

// Text that is not a six-digit colour falls back to the checker pattern rather than failing.
void fillBackground(SDL_Surface* canvas, const SDL_Rect& area, const std::string& background) {
    SDL_Color c;
    if (background != "checker" && parseColour(background, c)) {
        SDL_FillRect(canvas, &area, SDL_MapRGBA(canvas->format, c.r, c.g, c.b, 255));
        return;
    }
    const int tile = 16;
    for (int y = area.y; y < area.y + area.h; y += tile) {
        for (int x = area.x; x < area.x + area.w; x += tile) {
            // Tiles are counted from the area's own corner, so each sheet cell starts with a dark
            // one. The last column and row are cut to the area: a width of 40 gives tiles of 16,
            // 16 and 8.
            const bool dark = (((x - area.x) / tile) + ((y - area.y) / tile)) % 2 == 0;
            SDL_Rect r{x, y, std::min(tile, area.x + area.w - x),
                       std::min(tile, area.y + area.h - y)};
            const Uint8 v = dark ? 200 : 235;
            SDL_FillRect(canvas, &r, SDL_MapRGBA(canvas->format, v, v, v, 255));
        }
    }
}

// Tinting multiplies colour like the engine's sprite tint, so "locked" looks can be checked.
void applyLook(SDL_Surface* picture, const Options& opt) {
    // The tint is stored on the surface and takes effect when it is blitted, so this has to come
    // before the blit. With #606070 white comes out as 96, 96, 112. A tint that cannot be parsed
    // changes nothing.
    SDL_Color t;
    if (!opt.tint.empty() && parseColour(opt.tint, t)) {
        SDL_SetSurfaceColorMod(picture, t.r, t.g, t.b);
    }
}

// Returns a flipped copy and leaves src alone. RGBA32 has four bytes per pixel, so each pixel can
// be moved whole as one Uint32.
SurfacePtr mirrored(SDL_Surface* src) {
    SurfacePtr out(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0));
    if (!out) return out;
    SDL_LockSurface(out.get());
    auto* px = static_cast<Uint32*>(out->pixels);
    // pitch counts bytes and may include padding after the row, so rows are stepped by it while
    // only w pixels are reversed.
    const int pitch = out->pitch / 4;
    for (int y = 0; y < out->h; ++y)
        std::reverse(px + y * pitch, px + y * pitch + out->w);
    SDL_UnlockSurface(out.get());
    return out;
}

// Loads the file at its natural size to learn its proportions and, for any other scale, loads it
// again at the target size, so an SVG is rasterised afresh instead of stretched.
int renderOne(const Options& opt) {
    SurfacePtr natural = loadSvg(opt.inputs[0], 0, 0);
    if (!natural) {
        std::fprintf(stderr, "cannot load %s: %s\n", opt.inputs[0].c_str(), IMG_GetError());
        return 1;
    }
    // A 300 by 200 picture at scale 0.5 becomes 150 by 100. These are read before natural may be
    // moved from below, and never reach 0, which would mean the natural size again.
    const int w = std::max(1, static_cast<int>(natural->w * opt.scale));
    const int h = std::max(1, static_cast<int>(natural->h * opt.scale));
    SurfacePtr picture = opt.scale == 1.0 ? std::move(natural) : loadSvg(opt.inputs[0], w, h);
    if (!picture) return 1;
    if (opt.mirror) picture = mirrored(picture.get());
    SurfacePtr canvas = newCanvas(w, h);
    SDL_Rect all{0, 0, w, h};
    fillBackground(canvas.get(), all, opt.background);
    applyLook(picture.get(), opt);
    SDL_BlitSurface(picture.get(), nullptr, canvas.get(), &all);
    if (IMG_SavePNG(canvas.get(), opt.output.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", opt.output.c_str(), IMG_GetError());
        return 1;
    }
    return 0;
}

// Cells fill from left to right, then downwards. A file that cannot be read keeps an empty cell
// with its name, and the sheet is still written, but the result is then 1.
int renderSheet(const Options& opt) {
    TTF_Font* font = TTF_OpenFont(opt.font.c_str(), 14);
    if (!font) {
        std::fprintf(stderr, "cannot open font %s: %s\n", opt.font.c_str(), TTF_GetError());
        return 1;
    }
    const int label = 22;
    const int pad = 6;
    const int n = static_cast<int>(opt.inputs.size());
    // Fewer files than columns make the sheet narrower. Rows round up: 8 files in 6 columns give
    // (8 + 5) / 6 = 2.
    const int cols = std::max(1, std::min(opt.columns, n));
    const int rows = (n + cols - 1) / cols;
    // With the default cell of 256, each place takes 268 by 290 pixels, padding and caption
    // included.
    const int cw = opt.cell + 2 * pad;
    const int ch = opt.cell + 2 * pad + label;
    SurfacePtr canvas = newCanvas(cols * cw, rows * ch);
    SDL_FillRect(canvas.get(), nullptr, SDL_MapRGBA(canvas->format, 60, 60, 70, 255));
    int failures = 0;
    for (int i = 0; i < n; ++i) {
        // At those sizes and 6 columns, file 7 (counted from 0) is in column 1 of row 1, with its
        // corner at (274, 296).
        const int cx = (i % cols) * cw + pad;
        const int cy = (i / cols) * ch + pad;
        SDL_Rect area{cx, cy, opt.cell, opt.cell};
        fillBackground(canvas.get(), area, opt.background);
        const std::string& path = opt.inputs[i];
        SurfacePtr natural = loadSvg(path, 0, 0);
        if (natural && natural->w > 0 && natural->h > 0) {
            // The smaller ratio wins, so the whole picture fits: 512 by 128 in a cell of 256 gives
            // min(0.5, 2) = 0.5, thus 256 by 64, placed 96 pixels below the cell's top. Small
            // pictures are enlarged in the same way.
            const double fit = std::min(static_cast<double>(opt.cell) / natural->w,
                                        static_cast<double>(opt.cell) / natural->h);
            const int w = std::max(1, static_cast<int>(natural->w * fit));
            const int h = std::max(1, static_cast<int>(natural->h * fit));
            SurfacePtr picture = loadSvg(path, w, h);
            if (picture && opt.mirror) picture = mirrored(picture.get());
            if (picture) {
                applyLook(picture.get(), opt);
                SDL_Rect dst{cx + (opt.cell - w) / 2, cy + (opt.cell - h) / 2, w, h};
                SDL_BlitSurface(picture.get(), nullptr, canvas.get(), &dst);
            }
        } else {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), IMG_GetError());
            ++failures;
        }
        const std::filesystem::path p(path);
        // The folder is included so that equal file names can be told apart: art/heroes/axe.svg is
        // labelled heroes/axe.
        const std::string name = p.parent_path().filename().string() + "/" + p.stem().string();
        SurfacePtr text(TTF_RenderUTF8_Blended(font, name.c_str(), SDL_Color{255, 255, 255, 255}));
        if (text) {
            // A caption wider than the cell loses its right end, so it cannot run into its
            // neighbour.
            SDL_Rect src{0, 0, std::min(text->w, opt.cell), text->h};
            SDL_Rect dst{cx + (opt.cell - src.w) / 2, cy + opt.cell + 3, src.w, src.h};
            SDL_BlitSurface(text.get(), &src, canvas.get(), &dst);
        }
    }
    TTF_CloseFont(font);
    if (IMG_SavePNG(canvas.get(), opt.output.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", opt.output.c_str(), IMG_GetError());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

// renderFigure only draws the figure on a transparent surface; mirroring, background and tint are
// added here, as for a single picture.
int renderPose(const Options& opt) {
    artpreview::FigureRequest request;
    request.figure = opt.rig;
    // Figures live in content/heroes/, and their sprite names are relative to content/art/.
    const std::string content = std::filesystem::path(opt.rig).parent_path().parent_path().string();
    // content/heroes/axe.json gives content, while heroes/axe.json gives an empty path, which
    // stands for the current directory.
    request.contentDir = content.empty() ? "." : content;
    request.animation = opt.animation;
    request.state = opt.state;
    request.time = opt.time;
    request.pixelsPerUnit = 400 * opt.scale;
    std::string error;
    SurfacePtr hero(artpreview::renderFigure(request, error));
    if (!hero) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Text in error next to a surface is only a warning: the picture is still written, and the
    // exit code depends on the saving alone.
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    if (opt.mirror) hero = mirrored(hero.get());
    SurfacePtr canvas = newCanvas(hero->w, hero->h);
    SDL_Rect all{0, 0, hero->w, hero->h};
    fillBackground(canvas.get(), all, opt.background);
    applyLook(hero.get(), opt);
    // Blending lets the background show through the transparent parts of the figure.
    SDL_SetSurfaceBlendMode(hero.get(), SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(hero.get(), nullptr, canvas.get(), &all);
    return IMG_SavePNG(canvas.get(), opt.output.c_str()) == 0 ? 0 : 1;
}

}  // namespace

// Hands over to one of the three render functions, whose result becomes the exit code; 2 is
// returned when neither files nor a figure are given.
int main(int argc, char** argv) {
    Options opt;
    bool sheet = false;
    CLI::App app{"Render SVG art to PNG: one picture, or a contact sheet of several"};
    auto* inputs = app.add_option("inputs", opt.inputs, "SVG files")->check(CLI::ExistingFile);
    auto* rig = app.add_option("--figure", opt.rig,
                               "draw a hero figure template (content/heroes/KEY.json) instead")
                    ->check(CLI::ExistingFile);
    app.add_option("--animation", opt.animation, "with --figure: pose it by this animation set")
        ->check(CLI::ExistingFile);
    app.add_option("--state", opt.state, "state of the animation set (default: its default state)");
    app.add_option("--time", opt.time, "seconds into the state");
    // The parser rejects a call that has both files and a figure.
    inputs->excludes(rig);
    app.add_option("-o,--output", opt.output, "PNG to write");
    app.add_option("-s,--scale", opt.scale, "scale of a single picture")
        ->check(CLI::PositiveNumber);
    app.add_flag("--sheet", sheet, "contact sheet even for one file");
    app.add_option("--cell", opt.cell, "cell size of the contact sheet")
        ->check(CLI::Range(16, 2048));
    app.add_option("--columns", opt.columns, "columns of the contact sheet")
        ->check(CLI::Range(1, 64));
    app.add_option("--background", opt.background, "\"checker\" or a colour such as #336699");
    app.add_option("--tint", opt.tint, "multiply colour, such as #606070 for a locked look");
    app.add_flag("--mirror", opt.mirror, "flip horizontally, as the left side's hero is shown");
    app.add_option("--font", opt.font, "font for the names on the contact sheet");
    // The macro returns from main on --help or a bad option, which is before SDL has started, so
    // there is nothing to shut down.
    CLI11_PARSE(app, argc, argv);

    // The tool never opens a window, also on a machine that has a display.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL_Init picks the video driver, so the variable must be set before it.
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "SDL start failed: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    int rc = 2;
    if (!opt.rig.empty()) {
        rc = renderPose(opt);
    } else if (opt.inputs.empty()) {
        std::fprintf(stderr, "give SVG files or --figure\n");
    } else {
        // Several files make a sheet in any case; the flag matters only for one.
        rc = (sheet || opt.inputs.size() > 1) ? renderSheet(opt) : renderOne(opt);
    }
    // The render functions have released their surfaces and font by now, so the libraries can
    // stop, in reverse order of their start.
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
