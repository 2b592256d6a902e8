// A tag on a scene object naming the hero it stands for (a slot, a card). No screen logic
// reads it; it is there for layouts and tools that want to know which hero an object shows.
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

class HeroInfo : public engine::Component {
public:
    void setHeroId(std::string heroId) { heroId_ = std::move(heroId); }
    const std::string& getHeroId() const { return heroId_; }

    void readProperties(const engine::Properties& p) override;

private:
    std::string heroId_;
};

}  // namespace game
