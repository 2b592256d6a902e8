// Replies written straight to text must be the bytes the ordered_json tree dumped: clients and
// stored idempotent replies were made from those.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/state/records/records_json.h"
#include "server/api/reply_json.h"

namespace server {
namespace {

using ordered_json = nlohmann::ordered_json;

// Fills the numbers with a negative, the largest 32-bit value and the smallest, which is written
// as a subtraction because 2147483648 does not fit an int.
game::Player player(std::string name, float timePlayed) {
    game::Player p;
    p.username = std::move(name);
    p.level = 12;
    p.xp = -3;
    p.rank = 2147483647;
    p.heroName = "Hero_1";
    p.heroLevel = 4;
    p.unlockedHeros = {"Hero_1", "Hero_2"};
    p.coin = -2147483647 - 1;
    p.timePlayed = timePlayed;
    return p;
}

TEST(ReplyJson, TheSameBytesAsTheJsonTree) {
    // Covers empty text, escaped characters, control bytes and UTF-8 sequences of two to four
    // bytes. The length 7 keeps what follows the NUL: three letters and four bytes.
    const std::string names[] = {"ann",
                                 "",
                                 "quote\" back\\slash /",
                                 "tab\tnl\ncr\rbs\bff\f",
                                 std::string("nul\0\x01\x1f\x7f", 7),
                                 "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"};
    // Negative zero, tiny and huge values are where number formatting is likeliest to differ; with
    // the six names this makes 72 replies.
    const float times[] = {0.0f,  -0.0f,        0.01f,   0.99f,  12.34f, 100.0f,
                           1e-5f, 123456789.0f, 3.4e38f, -7.25f, 1e15f,  1e16f};
    for (const auto& name : names) {
        for (float t : times) {
            game::ProfileResponse r;
            r.status = 200;
            r.message = name;
            r.player = player(name, t);
            EXPECT_EQ(replyJsonText(r), ordered_json(r).dump()) << name << " " << t;
        }
    }
    game::HeroResponse heroes;
    heroes.status = 401;
    heroes.message = "Please log in again";
    EXPECT_EQ(replyJsonText(heroes), ordered_json(heroes).dump());
    // The first hero keeps its defaults, so the array holds both an untouched and a changed entry.
    heroes.heros.resize(2);
    heroes.heros[1].upgradeStrength = 0.3f;
    heroes.heros[1].name = "Hero_2";
    EXPECT_EQ(replyJsonText(heroes), ordered_json(heroes).dump());
    game::VersionCheckResponse version;
    version.haveUpdate = true;
    EXPECT_EQ(replyJsonText(version), ordered_json(version).dump());
}

TEST(ReplyJson, TextThatIsNotUtf8IsRefusedLikeTheTree) {
    // In order: a byte UTF-8 never uses, a lead byte alone, overlong forms of two and three bytes,
    // a surrogate, a code point past U+10FFFF, and good text ending in a cut sequence.
    const std::string bad[] = {"\xff",         "\xc3",         "\xc0\xaf",
                               "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "ok\xe2\x82"};
    for (const auto& text : bad) {
        game::ProfileResponse r;
        r.message = text;
        // The tree's dump throws on invalid UTF-8 by default; the direct writer must throw as
        // well, though the exception type may differ.
        EXPECT_ANY_THROW(ordered_json(r).dump());
        EXPECT_ANY_THROW(replyJsonText(r));
    }
}

}  // namespace
}  // namespace server
