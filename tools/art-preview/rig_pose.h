#pragma once
// Draws a hero from its rig file in a pose, to check pivots and animation key frames by eye.
#include <string>
#include <vector>

struct SDL_Surface;

namespace artpreview {

struct PartPose {
    std::string part;
    double angle = 0;  // degrees, counter-clockwise, about the part's joint
    double dx = 0;     // pixels, x right
    double dy = 0;     // pixels, y up
};

// "front_arm=-80,body=5:0:4" -> poses; returns false on text it cannot read.
bool parsePose(const std::string& text, std::vector<PartPose>& out);

// Renders the rig (relative sprite paths resolved against contentDir) onto a new surface of
// the rig's frame size with some margin; nullptr and a message on failure.
SDL_Surface* renderRig(const std::string& rigPath, const std::string& contentDir,
                       const std::vector<PartPose>& pose, double scale, std::string& error);

}  // namespace artpreview
