/*
 * Reads a JSON tree of parts, overwrites some of its values with one animation state sampled at a
 * given time, then flattens the tree into a draw list and renders that to an SDL surface. The
 * order matters: applyState changes the Node tree in place, so it has to run before place turns
 * local transforms into world ones. The draw list points into the tree, so the tree must outlive
 * the drawing. Coordinates have y up and angles in counter-clockwise degrees until the rectangles
 * for SDL are made.
 */
#include "figure_pose.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <vector>

namespace artpreview {
namespace {

using nlohmann::json;

// One scene object, with its transform relative to its parent; the defaults apply to keys a
// template leaves out. The pivot px, py is a fraction of the sprite's size, counted from the lower
// left corner.
struct Node {
    std::string name;
    double x = 0, y = 0, rot = 0, sx = 1, sy = 1;
    bool active = true;
    bool hasSprite = false;
    std::string sprite;
    double w = 1, h = 1, px = 0.5, py = 0.5;
    int order = 0;
    std::vector<std::unique_ptr<Node>> children;
};

// A single number sets both values, so a scale of 2 means 2 by 2. Any other shape, such as an
// array of one, leaves a and b as they were, which keeps the defaults of Node.
void readVec(const json& v, double& a, double& b) {
    if (v.is_number()) {
        a = b = v.get<double>();
    } else if (v.is_array() && v.size() >= 2) {
        a = v[0].get<double>();
        b = v[1].get<double>();
    }
}

std::unique_ptr<Node> readNode(const json& j) {
    auto n = std::make_unique<Node>();
    n->name = j.value("name", "");
    n->active = j.value("active", true);
    // The transform keys may sit in their own object or directly on the part.
    const json& t = j.contains("transform") ? j["transform"] : j;
    if (t.contains("position")) readVec(t["position"], n->x, n->y);
    if (t.contains("scale")) readVec(t["scale"], n->sx, n->sy);
    n->rot = t.value("rotation", 0.0);
    for (const auto& c : j.value("components", json::array())) {
        if (c.value("type", "") != "SpriteRenderer") continue;
        n->hasSprite = true;
        n->sprite = c.value("sprite", "");
        if (c.contains("size")) readVec(c["size"], n->w, n->h);
        if (c.contains("pivot")) readVec(c["pivot"], n->px, n->py);
        n->order = c.value("order", 0);
    }
    for (const auto& child : j.value("children", json::array()))
        n->children.push_back(readNode(child));
    return n;
}

// Walks down one name at a time: "body/arm" is the child "arm" of root's child "body". The root's
// own name is not part of the path. An empty path gives root, an unmatched name gives nullptr, and
// among siblings of the same name the last one is taken.
Node* findPath(Node* root, const std::string& path) {
    Node* at = root;
    std::size_t start = 0;
    while (at && start <= path.size() && !path.empty()) {
        const std::size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Node* next = nullptr;
        for (auto& c : at->children) {
            if (c->name == part) next = c.get();
        }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

// Linear between keys; before the first key the first value, after the last the last.
std::vector<double> sample(const json& keys, double t) {
    // A plain number becomes a pair, so a uniform scale key passes the two-value check in
    // applyState; rotation reads only the first.
    auto values = [](const json& v) {
        std::vector<double> out;
        if (v.is_number()) out = {v.get<double>(), v.get<double>()};
        if (v.is_array())
            for (const auto& e : v)
                out.push_back(e.get<double>());
        return out;
    };
    if (keys.empty()) return {};
    if (t <= keys.front().value("t", 0.0)) return values(keys.front()["v"]);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const double t0 = keys[i - 1].value("t", 0.0), t1 = keys[i].value("t", 0.0);
        // Keys must be sorted by time, as the first one that reaches t closes the segment. With 10
        // at time 0 and 20 at time 0.5, t = 0.2 gives u = 0.4 and the value 14.
        if (t <= t1) {
            const auto a = values(keys[i - 1]["v"]), b = values(keys[i]["v"]);
            const double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
            std::vector<double> out(a.size());
            for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
                out[k] = a[k] + (b[k] - a[k]) * u;
            return out;
        }
    }
    return values(keys.back()["v"]);
}

// Switching properties take the last key at or before t (the first before any).
const json& switchKey(const json& keys, double t) {
    // Later matches replace earlier ones, so these keys must be sorted too, and there must be at
    // least one. The result refers into keys.
    const json* at = &keys.front();
    for (const auto& k : keys)
        if (k.value("t", 0.0) <= t) at = &k;
    return (*at)["v"];
}

// A property without a track keeps its template value. A track whose target is not found is named
// in error and skipped, while the others still apply.
void applyState(Node* root, const json& state, double t, std::string& error) {
    const double duration = state.value("duration", 0.0);
    // With a duration of 2, time 5 wraps to 1, and time 2 is back at 0. A state that does not loop
    // holds its last keys.
    if (state.value("loop", false) && duration > 0) t = std::fmod(t, duration);
    for (const auto& track : state.value("tracks", json::array())) {
        Node* n =
            track.value("target", "").empty() ? root : findPath(root, track.value("target", ""));
        if (!n) {
            error += "no part \"" + track.value("target", "") + "\"; ";
            continue;
        }
        const std::string property = track.value("property", "");
        const json& keys = track["keys"];
        if (keys.empty()) continue;
        if (property == "sprite") {
            n->sprite = switchKey(keys, t).get<std::string>();
        } else if (property == "active") {
            n->active = switchKey(keys, t).get<bool>();
        } else {
            const auto v = sample(keys, t);
            if (v.empty()) continue;
            if (property == "rotation") n->rot = v[0];
            if (property == "position" && v.size() >= 2) n->x = v[0], n->y = v[1];
            if (property == "scale" && v.size() >= 2) n->sx = v[0], n->sy = v[1];
        }
    }
}

struct Placed {
    const Node* node;
    double x, y, rot, sx, sy;
    std::size_t sceneOrder;
};

// The arguments are world values that already include this node's own transform; only the
// children's are combined here.
void place(const Node& n, double x, double y, double rot, double sx, double sy,
           std::vector<Placed>& out) {
    // Stopping here hides the children of an inactive part as well.
    if (!n.active) return;
    out.push_back({&n, x, y, rot, sx, sy, out.size()});
    constexpr double kRad = std::numbers::pi / 180.0;
    for (const auto& c : n.children) {
        // The offset is scaled first and then turned: under a parent with scale 2 and rotation 90,
        // (1, 0) becomes (2, 0) and then (0, 2).
        const double lx = c->x * sx, ly = c->y * sy;
        const double cs = std::cos(rot * kRad), sn = std::sin(rot * kRad);
        place(*c, x + lx * cs - ly * sn, y + lx * sn + ly * cs, rot + c->rot, sx * c->sx,
              sy * c->sy, out);
    }
}

}  // namespace

SDL_Surface* renderFigure(const FigureRequest& request, std::string& error) {
    std::unique_ptr<Node> root;
    try {
        std::ifstream in(request.figure);
        root = readNode(json::parse(in));
        if (!request.animation.empty()) {
            std::ifstream ain(request.animation);
            const json set = json::parse(ain);
            const std::string name =
                request.state.empty() ? set.value("defaultState", "") : request.state;
            if (!set["states"].contains(name)) {
                error = "no state \"" + name + "\"";
                return nullptr;
            }
            applyState(root.get(), set["states"][name], request.time, error);
        }
    } catch (const std::exception& e) {
        error = std::string("cannot read: ") + e.what();
        return nullptr;
    }
    // The figure's own placement belongs to the scene; draw it at the origin, unscaled.
    std::vector<Placed> parts;
    place(*root, 0, 0, 0, 1, 1, parts);
    // A lower order is drawn earlier and so lies behind; equal orders keep the tree order, parent
    // before child.
    std::stable_sort(parts.begin(), parts.end(), [](const Placed& a, const Placed& b) {
        return a.node->order != b.node->order ? a.node->order < b.node->order
                                              : a.sceneOrder < b.sceneOrder;
    });

    const double ppu = request.pixelsPerUnit;
    // At 400 pixels per unit this is 560 by 640, with the origin at (280, 560).
    const int w = static_cast<int>(1.4 * ppu), h = static_cast<int>(1.6 * ppu);
    const double ox = w / 2.0, oy = h - 0.2 * ppu;  // the figure's origin on the canvas
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
    if (!r) {
        error = SDL_GetError();
        if (canvas) SDL_FreeSurface(canvas);
        return nullptr;
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    for (const Placed& p : parts) {
        const Node& n = *p.node;
        if (!n.hasSprite || n.sprite.empty()) continue;
        // At least one pixel, because a size of 0 asks SDL_image to choose the size itself.
        const int pw = std::max(1, static_cast<int>(std::lround(n.w * std::abs(p.sx) * ppu)));
        const int ph = std::max(1, static_cast<int>(std::lround(n.h * std::abs(p.sy) * ppu)));
        const std::string file = request.contentDir + "/art/" + n.sprite + ".svg";
        SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
        SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, pw, ph) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!s) {
            error += "cannot load " + file + "; ";
            continue;
        }
        SDL_Texture* tex = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        // SDL counts y from the top, hence 1 - py: pivot (0.5, 0.25) on a 100 by 200 sprite is the
        // point (50, 150).
        const SDL_Point centre{static_cast<int>(n.px * pw), static_cast<int>((1 - n.py) * ph)};
        const SDL_Rect dst{static_cast<int>(ox + p.x * ppu) - centre.x,
                           static_cast<int>(oy - p.y * ppu) - centre.y, pw, ph};
        // SDL turns clockwise for positive angles, so the sign is flipped.
        SDL_RenderCopyEx(r, tex, nullptr, &dst, -p.rot, &centre, SDL_FLIP_NONE);
        SDL_DestroyTexture(tex);
    }
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    return canvas;
}

}  // namespace artpreview
