// The layout lint: looks at what the open scene shows, as a player would see it, and names
// every object that breaks one of the layout's rules:
//
//   - a text whose drawn extent (measured with the game's own fonts, as the renderer draws it)
//     leaves its own box, or the screen;
//   - two interactive objects (buttons, input fields) that overlap where a press lands on one
//     of them, so that a finger meant for one may get the other;
//   - an interactive object that is not wholly on the screen;
//   - a picture or an animation set that is not there, an animation that moves a part that is
//     not there, and what the scene's build reported missing (objects named by references,
//     prefabs, component types, animation sets).
//
// Each finding is one line: "SCENE [STATE] OBJECT/PATH: what is wrong".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content_paths.h"
#include "engine/headless/harness.h"

namespace lint {

class TextMeasure;

class LayoutLint {
public:
    explicit LayoutLint(engine::ContentPaths content);
    ~LayoutLint();

    // Everything wrong with what the harness's open scene shows now. `state` names the sample
    // state in the findings.
    std::vector<std::string> check(engine::Harness& game, const std::string& state);

    // The scene's build and the frames since: every log line about something that is not
    // there ("Scene layout: ...", missing animation sets, states, event receivers).
    static std::vector<std::string> missingNamesInLog(const engine::LogCapture& log);

    // Every scene, prefab and animation file under content/: sprite and animation-set names
    // that are not there (also inside components' lists, such as a controller's portraits).
    std::vector<std::string> checkContentFiles() const;

private:
    engine::ContentPaths content_;
    std::unique_ptr<TextMeasure> measure_;
};

}  // namespace lint
