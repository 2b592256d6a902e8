/*
 * Writes the coin and gem amounts into two texts, either at once or as an eased count. Each pill
 * keeps the number now shown beside the start and target of its count. Both ways in look up the
 * texts and stop a running count first, so an old count can't write over new numbers. A count runs
 * as a task on this component, one step per frame.
 */
#include "game/furniture/balance_pills.h"

#include <algorithm>
#include <string>

#include "engine/properties.h"
#include "engine/text.h"
#include "game/state/records/player.h"

namespace game::furniture {

void BalancePills::readProperties(const engine::Properties& p) {
    p.read("countSeconds", countSeconds_);
}

void BalancePills::bind() {
    if (bound_) return;
    bound_ = true;
    auto textOf = [this](const char* name) -> engine::Text* {
        engine::GameObject* o = findChild(name);
        return o ? o->getComponent<engine::Text>() : nullptr;
    };
    coin_.text = textOf("coinAmount");
    gem_.text = textOf("gemAmount");
}

void BalancePills::show(Count& c, std::int64_t value) {
    c.shown = value;
    if (c.text) c.text->setText(std::to_string(value));
}

void BalancePills::set(std::int64_t coin, std::int64_t gem) {
    bind();
    counting_.stop();
    coin_.from = coin_.to = coin;
    gem_.from = gem_.to = gem;
    show(coin_, coin);
    show(gem_, gem);
}

void BalancePills::set(const Player& player) {
    set(player.coin, player.gem);
}

void BalancePills::countTo(std::int64_t coin, std::int64_t gem) {
    bind();
    counting_.stop();
    // Starts from the number on screen, so a count cut off at 105 on its way to 110 goes on from
    // 105 without a jump.
    coin_.from = coin_.shown;
    coin_.to = coin;
    gem_.from = gem_.shown;
    gem_.to = gem;
    if (coin_.from == coin && gem_.from == gem) return;
    counting_ = startTask(count());
}

void BalancePills::countTo(const Player& player) {
    countTo(player.coin, player.gem);
}

engine::Task BalancePills::count() {
    double elapsed = 0;
    for (;;) {
        elapsed += deltaTime();
        const double t = countSeconds_ > 0 ? std::min(1.0, elapsed / countSeconds_) : 1.0;
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t);  // fast at first, settling
        // The half rounds to nearest in both directions, since the cast cuts toward zero. At t =
        // 0.5 eased is 0.875: 100 to 110 shows 109 (8.75 + 0.5 cut to 9), and 110 to 100 shows
        // 101.
        for (Count* c : {&coin_, &gem_})
            show(*c,
                 c->from + static_cast<std::int64_t>(static_cast<double>(c->to - c->from) * eased +
                                                     (c->to > c->from ? 0.5 : -0.5)));
        if (t >= 1) {
            show(coin_, coin_.to);
            show(gem_, gem_.to);
            co_return;
        }
        co_await engine::nextFrame();
    }
}

}  // namespace game::furniture
