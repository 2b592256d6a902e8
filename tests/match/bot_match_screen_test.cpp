#include <gtest/gtest.h>

#include "bot_match_fixture.h"

namespace game::testing {
namespace {

TEST(BotMatchScreen, IntroStartsTheMatchAndAPullMovesTheRope) {
    DataDir dir;
    BotMatch match;
    auto& game = match.game();
    EXPECT_TRUE(game.active("pullBtn"));
    EXPECT_EQ(game.text("countDownText"), "00:30");
    const float before = match.rope();
    EXPECT_TRUE(game.press("pullBtn"));
    EXPECT_GE(match.rope(), before + 0.04f - 1e-4f - 0.0f);
}

}  // namespace
}  // namespace game::testing
