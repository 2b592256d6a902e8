/*
 * Spawns short-lived icons under a generator and lets each one fade and destroy itself. The
 * generator keeps its own list, oldest first, and has to reconcile it with its children before
 * using it, because icons leave without telling it.
 */
#include "game/match/scenery/strength_icon.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"

namespace game {

void GenerateStrengthIcon::readProperties(const engine::Properties& p) {
    p.ref("strengthIcon", strengthIcon_);
}

void GenerateStrengthIcon::awake() {
    registerOperation("generate", [this] { generate(); });
}

std::size_t GenerateStrengthIcon::alive() {
    // Icons destroy themselves; forget those that are gone or going.
    std::erase_if(icons_, [this](engine::GameObject* icon) {
        // A listed icon may already be freed, so its pointer is only compared with the current
        // children and is dereferenced once it is found among them.
        for (std::size_t i = 0; i < gameObject().childCount(); ++i)
            if (gameObject().child(i) == icon) return icon->destroyed();
        return true;
    });
    return icons_.size();
}

void GenerateStrengthIcon::generate() {
    if (!strengthIcon_) {
        engine::logWarning("GenerateStrengthIcon on \"" + gameObject().name() +
                           "\" has no icon template");
        return;
    }
    // The count drops dead entries first, so the front is a living icon. With 20 alive the oldest
    // goes, leaving 19 and room for the new one.
    while (alive() >= kMaxAlive) {
        icons_.front()->destroy();
        icons_.pop_front();
    }
    engine::GameObject* icon = engine().instantiate(*strengthIcon_, &gameObject());
    if (!icon) return;
    icons_.push_back(icon);
    if (auto* body = icon->getComponent<engine::RigidBody2D>())
        body->setVelocity({random().range(0.0f, 0.5f), 3.0f});
}

void generateStrengthIcon(const engine::Component& from, std::string_view generator) {
    if (auto* icons = from.findComponent<GenerateStrengthIcon>(generator)) icons->generate();
}

void StrengthIcon::update() {
    age_ += engine().deltaTime();
    if (age_ >= kLifetime) {
        gameObject().destroy();
        return;
    }
    if (age_ <= kFadeAfter) return;
    if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>()) {
        // Runs from 1 down towards 0: at age 0.75 it is 0.25 / 0.5 = 0.5, half transparent.
        const double left = (kLifetime - age_) / (kLifetime - kFadeAfter);
        sprite->setColor(engine::withAlpha(sprite->color(), static_cast<float>(left)));
    }
}

void StrengthIcon::onBecameInvisible() {
    gameObject().destroy();
}

}  // namespace game
