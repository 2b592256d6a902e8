// List fillers for layouts and previews: when their object starts they fill it with numbered
// placeholder rows, copies of `row` whose number text (the child named by `numberText`:
// "rank" for friends, "ranking" for the ranking) counts from 1. DynamicDataFriends makes 10,
// DynamicDataRanking 50. The real screens fill their lists from the server instead.
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

class DynamicDataList : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;

protected:
    DynamicDataList(int count, std::string numberText)
        : count_(count), numberText_(std::move(numberText)) {}

private:
    int count_;
    std::string numberText_;
    engine::GameObject* row_ = nullptr;
};

class DynamicDataFriends : public DynamicDataList {
public:
    DynamicDataFriends() : DynamicDataList(10, "rank") {}
};

class DynamicDataRanking : public DynamicDataList {
public:
    DynamicDataRanking() : DynamicDataList(50, "ranking") {}
};

}  // namespace game
