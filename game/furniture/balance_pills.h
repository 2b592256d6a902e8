// The gold and gem pills (prefab "balancePills", texts "coinAmount" and "gemAmount").
//
//     pills->set(player.coin, player.gem);       // at once: what the save file says
//     pills->countTo(reply.coin, reply.gem);      // counts from what is shown, with an ease
//
// A count lasts `countSeconds` (0.6 s); a new set or countTo replaces a count under way.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace engine {
class Text;
}

namespace game {
struct Player;
}

namespace game::furniture {

class BalancePills : public engine::Component {
public:
    void set(std::int64_t coin, std::int64_t gem);
    void set(const Player& player);
    void countTo(std::int64_t coin, std::int64_t gem);
    void countTo(const Player& player);
    std::int64_t shownCoin() const { return coin_.shown; }
    std::int64_t shownGem() const { return gem_.shown; }

    void readProperties(const engine::Properties& p) override;
    void awake() override { bind(); }

private:
    void bind();
    bool bound_ = false;
    struct Count {
        engine::Text* text = nullptr;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t shown = 0;
    };
    engine::Task count();
    static void show(Count& c, std::int64_t value);

    Count coin_;
    Count gem_;
    double countSeconds_ = 0.6;
    engine::TaskHandle counting_;
};

}  // namespace game::furniture
