#pragma once
// Draws a hero figure (a scene-object template of sprite parts) the way the engine places
// its parts, optionally posed by one state of an animation set at a given time, so pivots
// and key frames can be checked by eye.
#include <string>

struct SDL_Surface;

namespace artpreview {

struct FigureRequest {
    std::string figure;      // template file (scene-object JSON)
    std::string contentDir;  // sprite names are relative to <contentDir>/art
    std::string animation;   // animation set file; empty: the template's own pose
    std::string state;       // state of the set; empty: its default state
    double time = 0;         // seconds into the state
    double pixelsPerUnit = 400;
};

// A new surface with the figure on a transparent background, or nullptr with `error` set.
// Problems that still allow a picture (a missing sprite) are reported in `error` too.
SDL_Surface* renderFigure(const FigureRequest& request, std::string& error);

}  // namespace artpreview
