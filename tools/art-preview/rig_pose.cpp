/*
 * Draws a jointed figure from a JSON list of parts, each turned and shifted by an optional pose.
 * parsePose turns text into pose entries; renderRig reads the parts, places their joints with
 * parents before children, and draws the sprites in list order, so later parts cover earlier ones.
 * Positions have y up and angles are counter-clockwise degrees until the drawing step converts
 * them for SDL.
 */
#include "rig_pose.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>

namespace artpreview {
namespace {

// One part at rest. The pivot px, py is a fraction of the size counted from the top left, and the
// joint jx, jy is in frame coordinates, not relative to the parent. An empty parent marks a root.
struct Part {
    std::string name, sprite, parent;
    double w = 0, h = 0, px = 0, py = 0, jx = 0, jy = 0;
};

struct Placed {
    double x = 0, y = 0, angle = 0;  // joint in frame pixels (y up), world angle
    bool done = false;
};

}  // namespace

// Reads entries such as "arm=30:5,head=-10", which turns arm by 30 and shifts it 5 to the right,
// and turns head by -10. Empty entries are skipped. An entry without a name or =, or with a value
// that is not a number, gives false, and the entries before it are then already in out.
bool parsePose(const std::string& text, std::vector<PartPose>& out) {
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ',')) {
        if (item.empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        PartPose p;
        p.part = item.substr(0, eq);
        std::stringstream values(item.substr(eq + 1));
        std::string v;
        double* fields[] = {&p.angle, &p.dx, &p.dy};
        for (double* f : fields) {
            // Values may be left out only from the end: arm=30 is fine, but arm=:5 fails on its
            // empty angle.
            if (!std::getline(values, v, ':')) break;
            try {
                *f = std::stod(v);
            } catch (const std::exception&) {
                return false;
            }
        }
        out.push_back(p);
    }
    return true;
}

// The caller must free the surface. A sprite that cannot be loaded is left out, and the picture is
// returned with error naming it.
SDL_Surface* renderRig(const std::string& rigPath, const std::string& contentDir,
                       const std::vector<PartPose>& pose, double scale, std::string& error) {
    nlohmann::json rig;
    try {
        std::ifstream in(rigPath);
        rig = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        error = std::string("cannot read rig: ") + e.what();
        return nullptr;
    }
    std::vector<Part> parts;
    std::map<std::string, std::size_t> index;
    try {
        // at throws on a missing key, so each of these is required; a root has to say null for its
        // parent.
        for (const auto& j : rig.at("parts")) {
            Part p;
            p.name = j.at("name").get<std::string>();
            p.sprite = j.at("sprite").get<std::string>();
            p.parent = j.at("parent").is_null() ? "" : j.at("parent").get<std::string>();
            p.w = j.at("size").at(0).get<double>();
            p.h = j.at("size").at(1).get<double>();
            p.px = j.at("pivot").at(0).get<double>();
            p.py = j.at("pivot").at(1).get<double>();
            p.jx = j.at("joint").at(0).get<double>();
            p.jy = j.at("joint").at(1).get<double>();
            index[p.name] = parts.size();
            parts.push_back(p);
        }
    } catch (const std::exception& e) {
        error = std::string("bad rig: ") + e.what();
        return nullptr;
    }
    std::map<std::string, PartPose> poseOf;
    // If a part is named twice the last entry wins, and names the rig does not have take no
    // effect.
    for (const auto& p : pose)
        poseOf[p.part] = p;

    std::vector<Placed> placed(parts.size());
    constexpr double kRad = std::numbers::pi / 180.0;
    // Parents first, so a child turns and moves with the body it hangs from.
    auto place = [&](auto&& self, std::size_t i, int depth) -> void {
        // Parts may be listed in any order, so a parent may be placed ahead of its turn, and done
        // keeps it from being computed again. The depth limit ends the recursion if parents form a
        // circle.
        if (placed[i].done || depth > 16) return;
        const Part& p = parts[i];
        const PartPose pp = poseOf.count(p.name) ? poseOf[p.name] : PartPose{};
        Placed out;
        if (!p.parent.empty() && index.count(p.parent)) {
            const std::size_t k = index[p.parent];
            self(self, k, depth + 1);
            const Placed& parent = placed[k];
            const Part& pa = parts[k];
            // The difference of the joints is the child's offset at rest, which the parent's angle
            // then turns. With the parent at (100, 200) turned by 90 and the child's joint at
            // (100, 150), the offset (0, -50) becomes (50, 0).
            const double rx = p.jx - pa.jx, ry = p.jy - pa.jy;
            const double c = std::cos(parent.angle * kRad), s = std::sin(parent.angle * kRad);
            out.x = parent.x + rx * c - ry * s;
            out.y = parent.y + rx * s + ry * c;
            out.angle = parent.angle;
        } else {
            // Also reached when the named parent is not in the rig.
            out.x = p.jx;
            out.y = p.jy;
        }
        // The shift runs along the frame's axes even under a turned parent. The turn is about the
        // part's own joint, so it moves only what hangs from it.
        out.x += pp.dx;
        out.y += pp.dy;
        out.angle += pp.angle;
        out.done = true;
        placed[i] = out;
    };
    for (std::size_t i = 0; i < parts.size(); ++i)
        place(place, i, 0);

    // The default frame with its margins gives 420 by 560 at scale 1.
    const double fw = rig.value("/frameSize/0"_json_pointer, 260.0);
    const double fh = rig.value("/frameSize/1"_json_pointer, 400.0);
    const double margin = 80;
    const int w = static_cast<int>((fw + 2 * margin) * scale);
    const int h = static_cast<int>((fh + 2 * margin) * scale);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
    if (!r) {
        error = SDL_GetError();
        if (canvas) SDL_FreeSurface(canvas);
        return nullptr;
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    // Origin sits at the bottom centre of the frame; y is flipped to the screen's.
    const double ox = (fw / 2 + margin) * scale;
    // Height 0 lies 8 pixels above the frame's lower edge, at (210, 472) for the default frame.
    const double oy = (fh - 8 + margin) * scale;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const int pw = static_cast<int>(std::lround(p.w * scale));
        const int ph = static_cast<int>(std::lround(p.h * scale));
        SDL_RWops* rw = SDL_RWFromFile((contentDir + "/" + p.sprite).c_str(), "rb");
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, pw, ph) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) {
            error = "cannot load " + p.sprite;
            continue;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        // py already counts from the top, so it is not flipped: (0.5, 0.25) on a 40 by 100 sprite
        // is (20, 25).
        const SDL_Point centre{static_cast<int>(p.px * pw), static_cast<int>(p.py * ph)};
        const SDL_Rect dst{static_cast<int>(ox + placed[i].x * scale) - centre.x,
                           static_cast<int>(oy - placed[i].y * scale) - centre.y, pw, ph};
        SDL_RenderCopyEx(r, t, nullptr, &dst, -placed[i].angle, &centre, SDL_FLIP_NONE);
        SDL_DestroyTexture(t);
    }
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    return canvas;
}

}  // namespace artpreview
