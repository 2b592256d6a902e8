#include "press_schedule.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(PressSchedule, ParsesNameAtSeconds) {
    struct Case {
        const char* text;
        std::optional<ScheduledPress> expected;
    };
    // A press needs a name and a finite time of zero or more, with nothing after the number.
    const Case cases[] = {
        {"pullBtn@2.5", ScheduledPress{"pullBtn", 2.5}},
        {"playBtn@0", ScheduledPress{"playBtn", 0}},
        {"Panel/okBtn@10", ScheduledPress{"Panel/okBtn", 10}},
        {"a@b@1", ScheduledPress{"a@b", 1}},  // the last @ separates the time
        {"pullBtn", std::nullopt},
        {"@2", std::nullopt},
        {"pullBtn@", std::nullopt},
        {"pullBtn@-1", std::nullopt},
        {"pullBtn@2s", std::nullopt},
        {"pullBtn@inf", std::nullopt},
        {"pullBtn@nan", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePress(c.text), c.expected);
    }
}

// b1 and b2 share time 2 and must keep their given order, so the sort has to be stable.
TEST(PressSchedule, OrdersByTimeKeepingTies) {
    auto ordered = inTimeOrder({{"c", 3}, {"a", 1}, {"b1", 2}, {"b2", 2}});
    EXPECT_EQ(ordered, (std::vector<ScheduledPress>{{"a", 1}, {"b1", 2}, {"b2", 2}, {"c", 3}}));
}

}  // namespace
}  // namespace tools
