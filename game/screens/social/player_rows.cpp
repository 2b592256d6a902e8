/*
 * Builds one list row for the ranking and friends screens. addPlayerRow() copies the row template
 * into the list, then copies each part template into that row and fills in its text or sprite. A
 * part the layout leaves out is skipped, while a missing row template or a failed copy of it ends
 * the work with null. The templates have to be read from the layout's properties first.
 */
#include "game/screens/social/player_rows.h"

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/properties.h"
#include "engine/text.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/player.h"

namespace game {
namespace {

// The own row's face, a light green against the others' cream.
constexpr engine::Color kOwnFace{0.85f, 0.97f, 0.76f, 1};
constexpr engine::Color kOwnEdge{0.42f, 0.74f, 0.30f, 1};

// Copies one part template into the row and activates the copy. Gives null when the template is
// missing or the copy fails.
engine::GameObject* addPart(engine::Engine& engine, engine::GameObject* part,
                            engine::GameObject& row) {
    if (!part) return nullptr;
    engine::GameObject* copy = engine.instantiate(*part, &row);
    if (copy) copy->setActive(true);
    return copy;
}

// Accepts null and objects without a text, so the result of addPart() can be passed straight in.
void setText(engine::GameObject* o, const std::string& text) {
    if (!o) return;
    if (auto* t = o->getComponentInChildren<engine::Text>()) t->setText(text);
}

}  // namespace

void PlayerRowTemplates::read(const engine::Properties& p) {
    p.ref("row", row);
    p.ref("rankObject", rankObject);
    p.ref("profileImage", profileImage);
    p.ref("levelObject", levelObject);
    p.ref("xpObject", xpObject);
    p.ref("rankFlagImage", rankFlagImage);
    // Stored from index 0, so the sprite for a place is found at place - 1.
    p.read("rankFlagOne", rankFlags[0]);
    p.read("rankFlagTwo", rankFlags[1]);
    p.read("rankFlagThree", rankFlags[2]);
}

engine::GameObject* addPlayerRow(engine::Engine& engine, const PlayerRowTemplates& templates,
                                 engine::GameObject& list, const Player& player, PlayerRow how) {
    if (!templates.row) return nullptr;
    engine::GameObject* row = engine.instantiate(*templates.row, &list);
    if (!row) return nullptr;
    row->setActive(true);
    row->setName("row" + std::to_string(how.place));
    if (how.own) {
        // The colors go to this row's copy, so the template and the rows made from it later keep
        // the layout's colors.
        if (auto* face = row->findChild("Face"))
            if (auto* image = face->getComponent<engine::Image>()) image->setColor(kOwnFace);
        if (auto* edge = row->findChild("Edge"))
            if (auto* image = edge->getComponent<engine::Image>()) image->setColor(kOwnEdge);
    }
    // The range check also guards the array index below: places 1 to 3 use rankFlags 0 to 2, and
    // any other place would read outside it.
    if (how.flag && how.place >= 1 && how.place <= 3) {
        if (engine::GameObject* flag = addPart(engine, templates.rankFlagImage, *row)) {
            flag->setName("rankFlag");
            if (auto* image = flag->getComponent<engine::Image>())
                image->setSprite(templates.rankFlags[static_cast<std::size_t>(how.place - 1)]);
        }
    }
    setText(addPart(engine, templates.rankObject, *row), std::to_string(how.place));
    engine::GameObject* name = addPart(engine, templates.profileImage, *row);
    setText(name, player.username);
    // The hero the player plays, where the name plate has a portrait for it.
    if (engine::GameObject* portrait = name ? name->findChild("portrait") : nullptr) {
        auto* image = portrait->getComponent<engine::Image>();
        // The hero name becomes part of a sprite path, so it must be a known key first: "boy"
        // gives "heroes/boy/portrait". For an unknown key the portrait is hidden, so that the
        // template's picture does not stand for the wrong hero.
        if (image && heroIndex(player.heroName))
            image->setSprite("heroes/" + player.heroName + "/portrait");
        else
            portrait->setActive(false);
    }
    setText(addPart(engine, templates.levelObject, *row), "Lv " + std::to_string(player.level));
    setText(addPart(engine, templates.xpObject, *row), std::to_string(player.xp));
    return row;
}

}  // namespace game
