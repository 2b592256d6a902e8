// The rows of the ranking and friends lists, made from the screen's templates: a copy of the
// row with its place in the list, the player's name, level and experience, the player's own
// row highlighted, and on the ranking's first three rows a flag.
//
// Each part is a copy of its template put into the row at the template's own position in the
// layout (so the layout decides where a row shows what).
#pragma once

#include <array>
#include <string>

namespace engine {
class Engine;
class GameObject;
class Properties;
}  // namespace engine

namespace game {

struct Player;

struct PlayerRowTemplates {
    engine::GameObject* row = nullptr;
    engine::GameObject* rankObject = nullptr;     // text: the place, from 1
    engine::GameObject* profileImage = nullptr;   // its child text "name": the user name
    engine::GameObject* levelObject = nullptr;    // text: "Lv " + level
    engine::GameObject* xpObject = nullptr;       // text: the experience
    engine::GameObject* rankFlagImage = nullptr;  // image, rows 1 to 3 of the ranking
    std::array<std::string, 3> rankFlags;         // sprites rankFlagOne, rankFlagTwo, rankFlagThree

    // Reads the template references and flag sprites by those names.
    void read(const engine::Properties& p);
};

struct PlayerRow {
    int place = 0;  // from 1
    bool own = false;
    bool flag = false;
};

// The row, made as the last child of `list`; null when the layout lacks the row template.
engine::GameObject* addPlayerRow(engine::Engine& engine, const PlayerRowTemplates& templates,
                                 engine::GameObject& list, const Player& player, PlayerRow how);

}  // namespace game
