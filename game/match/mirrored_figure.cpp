/*
 * Negates the rotations throughout the object's subtree while its x scale is negative.
 */
#include "game/match/mirrored_figure.h"

namespace game {

namespace {

void mirrorRotations(engine::GameObject& object) {
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        engine::GameObject* part = object.child(i);
        // Negating twice restores the old angle, so each pass needs freshly posed parts.
        part->setRotation(-part->rotation());
        mirrorRotations(*part);
    }
}

}  // namespace

void MirroredFigure::update() {
    if (gameObject().scale().x < 0) mirrorRotations(gameObject());
}

}  // namespace game
