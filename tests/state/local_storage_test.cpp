/*
 * Checks that what LocalStorage saves comes back equal, and what its reads and saves do when a
 * file is absent, damaged, too large or cut short by a kill. The fixture gives each test a data
 * directory of its own, so files are the only state and none pass from one test to the next. Tests
 * either go through the save functions or put raw bytes in place of a save file, which reaches the
 * reader with content a save would not produce. The last test forks writers and kills them, then
 * reads what they left in the directory they share with the parent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <sys/wait.h>

#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/save_file_codec.h"
#include "platform/storage/file_store.h"
#include "temp_data_dir.h"

namespace game {
namespace {

// The directory member is built before the test body runs and points the platform's data directory
// at a new folder, so pathOf and the saves already resolve there. It is destroyed after the body,
// which deletes the folder and whatever the test left in it.
class LocalStorageTest : public ::testing::Test {
protected:
    testing::TempDataDir dir_;
    void writeRaw(const char* fileName, const std::string& bytes) {
        // The unnamed stream closes at the end of the statement, so the bytes are on file before
        // the caller's next read. Opening truncates, so a longer earlier file leaves no tail, and
        // binary mode keeps the bytes unchanged.
        std::ofstream(LocalStorage::pathOf(fileName), std::ios::binary) << bytes;
    }
};

Player samplePlayer() {
    Player p;
    p.username = "ana";
    p.level = 3;
    p.xp = 75;
    p.heroName = "ninja";
    p.unlockedHeros = {"boy", "ninja"};
    p.coin = 1234;
    p.timePlayed = 2.5f;
    return p;
}

TEST_F(LocalStorageTest, FilesLieInsideTheDataDirectory) {
    EXPECT_EQ(LocalStorage::pathOf("auth.quorvi"), dir_.path().string() + "/auth.quorvi");
}

TEST_F(LocalStorageTest, EveryRecordSurvivesSaveAndRead) {
    int done = 0;
    // Shared by the five saves below, so the total of 5 shows that the completions ran by the time
    // the saves had returned.
    auto count = [&] { ++done; };
    Hero hero{.id = "h1", .name = "boy", .strength = 10, .upgradeStrength = 1.5f};
    ASSERT_TRUE(LocalStorage::saveAuthData(count, "tok", true, true, false));
    ASSERT_TRUE(LocalStorage::savePlayerData(count, samplePlayer()));
    // The same hero twice: the list must come back with both entries, not merged by id.
    ASSERT_TRUE(LocalStorage::saveHerosData(count, {hero, hero}));
    ASSERT_TRUE(LocalStorage::saveShopData(
        count, {SpecialItem{.id = "s", .extraItems = {{"e", 1, "5"}}, .cost = 1.99f}},
        {GemItem{.id = "g", .amount = 10}}, {GoldItem{.expireTime = 30}}, {HeroItem{.name = "x"}},
        {MaxHeroItem{.cost = 3}}, {PackItem{.isAvailable = true}}));
    ASSERT_TRUE(LocalStorage::saveSettingData(count, true, false));
    EXPECT_EQ(done, 5);

    // An optional compared with a plain value is unequal when empty, so this line also fails if no
    // record could be read.
    EXPECT_EQ(LocalStorage::readAuthData(), (LocalAuthData{"tok", true, true, false}));
    EXPECT_EQ(LocalStorage::readPlayerData()->player, samplePlayer());
    EXPECT_EQ(LocalStorage::readHerosData()->heros, (std::vector<Hero>{hero, hero}));
    auto shop = LocalStorage::readShopData();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->specialItems.at(0).extraItems.at(0).value, "5");
    EXPECT_FLOAT_EQ(shop->specialItems[0].cost, 1.99f);
    EXPECT_EQ(shop->golds.at(0).expireTime, 30);
    EXPECT_EQ(shop->maxHeros.at(0).cost, 3);
    EXPECT_TRUE(shop->packs.at(0).isAvailable);
    EXPECT_EQ(LocalStorage::readSettingData(), (LocalSettingData{true, false}));
}

TEST_F(LocalStorageTest, TutorialArgumentsGoToTheFieldsOfTheirName) {
    // Four bools in a row compile in any order, so the arguments are labelled here and the results
    // are checked by field name.
    LocalStorage::saveTutorialStateData({}, /*isMainMenu*/ true, /*isHerosList*/ false,
                                        /*isHeroPage*/ false, /*isPlay*/ true);
    auto t = LocalStorage::readTutorialStateData();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isMainMenu);
    EXPECT_TRUE(t->isPlay);
    EXPECT_FALSE(t->isHerosList);
    EXPECT_FALSE(t->isHeroPage);
}

TEST_F(LocalStorageTest, CompletionRunsBeforeTheSaveReturnsAndTheFileIsThere) {
    bool sawFile = false;
    // Reading from inside the completion shows the file is already in place when it runs. The flag
    // is a local checked right after the call, so a completion that ran later, or not at all,
    // would leave it false.
    LocalStorage::savePlayerData([&] { sawFile = LocalStorage::readPlayerData().has_value(); },
                                 samplePlayer());
    EXPECT_TRUE(sawFile);
}

TEST_F(LocalStorageTest, SecondSaveWins) {
    Player second = samplePlayer();
    second.coin = 1;
    LocalStorage::savePlayerData({}, samplePlayer());
    LocalStorage::savePlayerData({}, second);
    EXPECT_EQ(LocalStorage::readPlayerData()->player.coin, 1);
}

TEST_F(LocalStorageTest, ClearDataKeepsLoginAndSettings) {
    // Empty completions are accepted: the saves in this test have nobody to notify.
    LocalStorage::saveAuthData({}, "tok", true, false, false);
    LocalStorage::saveSettingData({}, false, true);
    LocalStorage::savePlayerData({}, samplePlayer());
    LocalStorage::saveHerosData({}, {Hero{}});
    LocalStorage::saveShopData({}, {}, {}, {}, {}, {}, {});
    LocalStorage::saveTutorialStateData({}, false, false, false, false);

    // Removes the player, heroes, shop and tutorial records in one call. Login and settings have
    // clear functions of their own, called further down.
    LocalStorage::clearData();
    EXPECT_FALSE(LocalStorage::readPlayerData());
    EXPECT_FALSE(LocalStorage::readHerosData());
    EXPECT_FALSE(LocalStorage::readShopData());
    EXPECT_FALSE(LocalStorage::readTutorialStateData());
    EXPECT_EQ(LocalStorage::readAuthData()->token, "tok");
    // True differs from the default of false, so this value can only come from the file saved
    // above.
    EXPECT_TRUE(LocalStorage::readSettingData()->isHardMode);

    LocalStorage::clearAuthData();
    LocalStorage::clearSetting();
    LocalStorage::clearAuthData();  // a second delete of a missing file does nothing
    EXPECT_FALSE(LocalStorage::readAuthData());
    EXPECT_FALSE(LocalStorage::readSettingData());
}

TEST_F(LocalStorageTest, UnusableFilesReadAsNoRecordBothWays) {
    LocalAuthData auth{"tok", true, false, false};
    // A readable file to derive the truncated and trailing-byte cases from, so each of them
    // differs from a good file in just one way.
    std::string good = encodeSaveFile(LocalPlayerData{samplePlayer()});
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first case is a whole, well-formed file, refused only because it holds another record
    // type. The huge list claims 4294967295 entries and then ends, so memory must not be reserved
    // on the strength of the claimed length. The deep nesting case would take a reader that
    // recurses once per level 100000 calls down.
    const Case cases[] = {
        {"another record type", encodeSaveFile(auth)},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"trailing bytes", good + "x"},
        {"not msgpack at all", "{\"player\":{}}"},
        {"a huge list length with no data",
         "\x94\xabquorvi.save\xafLocalPlayerData\x01\xdd\xff\xff\xff\xff"},
        {"deep nesting", std::string(100000, '\x91')},
        {"newer format", "\x94\xabquorvi.save\xafLocalPlayerData\x02\x80"},
    };
    for (const Case& c : cases) {
        writeRaw(LocalStorage::kPlayerFile, c.bytes);
        EXPECT_FALSE(LocalStorage::readPlayerData()) << c.what;
        // Counts calls because the callback owes exactly one even when there is no record; with
        // none, the check inside it would silently not run.
        int calls = 0;
        LocalStorage::readPlayerDataAsync([&](std::optional<LocalPlayerData> r) {
            ++calls;
            EXPECT_FALSE(r) << c.what;
        });
        EXPECT_EQ(calls, 1) << c.what;
    }
    // The good bytes, written the same way, do read, so the refusals above come from the content
    // and not from writeRaw or the path.
    writeRaw(LocalStorage::kPlayerFile, good);
    EXPECT_TRUE(LocalStorage::readPlayerData());
}

TEST_F(LocalStorageTest, WrongFieldTypeIsNoRecordButMissingFieldKeepsDefault) {
    // {"player": {"coin": "many"}} and {"player": {"username": "x"}} in the save format.
    const std::string head = "\x94\xabquorvi.save\xafLocalPlayerData\x01\x81\xa6player";
    // The literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, the c of coin would become part of the escape before it.
    writeRaw(LocalStorage::kPlayerFile, head +
                                            "\x81\xa4"
                                            "coin"
                                            "\xa4"
                                            "many");
    // One field of the wrong type refuses the whole record; it is not dropped while the rest is
    // kept.
    EXPECT_FALSE(LocalStorage::readPlayerData());
    writeRaw(LocalStorage::kPlayerFile, head +
                                            "\x81\xa8"
                                            "username"
                                            "\xa1x");
    auto p = LocalStorage::readPlayerData();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->player.username, "x");
    EXPECT_EQ(p->player.level, 0);
}

// A balance past 32 bits survives the save file, and a file written while the amounts were
// 32-bit (msgpack int32, here a coin of 2147483647) still reads.
TEST_F(LocalStorageTest, AmountsPast32BitsAndOld32BitFilesBothRead) {
    Player rich = samplePlayer();
    // Amounts that would change if cut to 32 bits: 5000000000 would come back as 705032704. The
    // negative one checks that the sign survives as well.
    rich.coin = INT64_MAX;
    rich.gem = 5000000000LL;
    rich.xp = -5000000000LL;
    ASSERT_TRUE(LocalStorage::savePlayerData({}, rich));
    EXPECT_EQ(LocalStorage::readPlayerData()->player, rich);

    const std::string head = "\x94\xabquorvi.save\xafLocalPlayerData\x01\x81\xa6player";
    writeRaw(LocalStorage::kPlayerFile, head +
                                            "\x81\xa4"
                                            "coin"
                                            "\xd2\x7f\xff\xff\xff");
    auto old = LocalStorage::readPlayerData();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->player.coin, 2147483647);
    // 2^64 - 1 fits no signed field: the file reads as no record.
    writeRaw(LocalStorage::kPlayerFile, head +
                                            "\x81\xa4"
                                            "coin" +
                                            std::string("\xcf\xff\xff\xff\xff\xff\xff\xff\xff", 9));
    // Wrapped into a signed 64-bit field the number would become -1, a believable balance, so the
    // whole file is refused instead.
    EXPECT_FALSE(LocalStorage::readPlayerData());
}

// A damaged settings file reads as the defaults and is replaced by them at once, however
// large the garbage; a missing one is not created by reading.
TEST_F(LocalStorageTest, ADamagedSettingsFileIsRewrittenWithTheDefaults) {
    const std::string path = LocalStorage::pathOf(LocalStorage::kSettingFile);
    EXPECT_FALSE(LocalStorage::readSettingData());
    EXPECT_FALSE(std::filesystem::exists(path));
    // 8 << 20 is 8388608 bytes, so the size check below can pass only if the read has replaced the
    // file.
    writeRaw(LocalStorage::kSettingFile, std::string(8 << 20, '\x7f'));
    // The read that finds the damage still reports no record, although it writes the defaults;
    // only the next read returns them.
    EXPECT_FALSE(LocalStorage::readSettingData());
    EXPECT_LT(std::filesystem::file_size(path), 100u);
    EXPECT_EQ(LocalStorage::readSettingData(), (LocalSettingData{false, false}));
    // No login file exists yet in this test, and a missing file does not count as damaged. A
    // well-formed file with another record type, written next, does.
    EXPECT_FALSE(LocalStorage::authFileDamaged());
    writeRaw(LocalStorage::kAuthFile, encodeSaveFile(LocalSettingData{}));
    EXPECT_TRUE(LocalStorage::authFileDamaged());
}

TEST_F(LocalStorageTest, AsyncReadsOnAFreshInstallCallOnceWithNoRecord) {
    int playerCalls = 0, settingCalls = 0;
    // The sum checks two things at once: 1 means a single call without a record, 2 would mean two
    // such calls, and a record adds 100.
    LocalStorage::readPlayerDataAsync([&](auto r) { playerCalls += r ? 100 : 1; });
    LocalStorage::readSettingDataAsync([&](auto r) { settingCalls += r ? 100 : 1; });
    EXPECT_EQ(playerCalls, 1);
    EXPECT_EQ(settingCalls, 1);
}

TEST_F(LocalStorageTest, FailedSaveKeepsTheOldFileAndStillCompletes) {
    LocalStorage::savePlayerData({}, samplePlayer());
    // A directory where the temporary file must go makes the write fail.
    std::filesystem::create_directory(LocalStorage::pathOf("player.quorvi.tmp"));
    bool done = false;
    Player other;
    // The failure shows only in the return value, since the completion runs either way; a caller
    // that needs to know must look at the result.
    EXPECT_FALSE(LocalStorage::savePlayerData([&] { done = true; }, other));
    EXPECT_TRUE(done);
    EXPECT_EQ(LocalStorage::readPlayerData()->player, samplePlayer());
}

TEST_F(LocalStorageTest, ARecordTheReaderWouldRefuseIsNotWrittenAndTheOldFileStays) {
    ASSERT_TRUE(LocalStorage::savePlayerData({}, samplePlayer()));
    ASSERT_TRUE(LocalStorage::saveHerosData({}, {Hero{.name = "boy"}}));
    Player longName = samplePlayer();
    // The shift binds tighter than the or, giving 1048577 characters, one more than 1 << 20. The
    // list below has 65537 entries, one more than 65536.
    longName.username.assign(1 << 20 | 1, 'n');
    Player manyHeroes = samplePlayer();
    manyHeroes.unlockedHeros.assign(65537, "boy");
    for (const Player& p : {longName, manyHeroes}) {
        int done = 0;
        EXPECT_FALSE(LocalStorage::savePlayerData([&] { ++done; }, p));
        EXPECT_EQ(done, 1);
        // A refused save must leave the earlier record readable, so the check happens before the
        // old file is replaced.
        EXPECT_EQ(LocalStorage::readPlayerData()->player, samplePlayer());
    }
    EXPECT_FALSE(LocalStorage::saveHerosData({}, std::vector<Hero>(65537)));
    EXPECT_EQ(LocalStorage::readHerosData()->heros.size(), 1u);
}

TEST_F(LocalStorageTest, StrayTemporariesGoAtStartAndWithTheClears) {
    auto stray = [](const char* file) { return LocalStorage::pathOf(file) + ".tmp"; };
    auto exists = [](const std::string& p) { return std::filesystem::exists(p); };
    for (const char* f : {"auth.quorvi", "player.quorvi", "setting.quorvi"})
        writeRaw((std::string(f) + ".tmp").c_str(), "half a token");
    // Each clear takes the temporaries of its own records only: the player's goes here, while the
    // login's stays until clearAuthData, which must not leave part of a token on disk.
    LocalStorage::clearData();
    EXPECT_FALSE(exists(stray("player.quorvi")));
    EXPECT_TRUE(exists(stray("auth.quorvi")));
    LocalStorage::clearAuthData();
    EXPECT_FALSE(exists(stray("auth.quorvi")));
    LocalStorage::clearSetting();
    EXPECT_FALSE(exists(stray("setting.quorvi")));

    for (const char* f : {"auth.quorvi", "heros.quorvi", "shop.quorvi", "tutorial.quorvi"})
        writeRaw((std::string(f) + ".tmp").c_str(), "x");
    // A real save file beside the strays, to show that the sweep removes temporaries and nothing
    // else.
    ASSERT_TRUE(LocalStorage::saveSettingData({}, true, false));
    LocalStorage::removeStrayTemporaryFiles();
    for (const char* f : {"auth.quorvi", "heros.quorvi", "shop.quorvi", "tutorial.quorvi"})
        EXPECT_FALSE(exists(stray(f))) << f;
    EXPECT_TRUE(LocalStorage::readSettingData());  // the save files themselves stay
}

// A profile whose every figure is the same number, large enough that a write takes a while:
// any torn or mixed file shows as figures that disagree or as no record at all.
Player numberedPlayer(int n) {
    Player p;
    p.username = "player" + std::to_string(n);
    p.level = p.xp = p.coin = p.gem = n;
    // For n = 7 this is 3000 copies of "hero7". The count stays well below the 65537 entries that
    // a save refuses.
    p.unlockedHeros.assign(3000, "hero" + std::to_string(n));
    return p;
}

TEST_F(LocalStorageTest, KilledWhileSavingLeavesAWholeRecord) {
    LocalStorage::savePlayerData({}, numberedPlayer(0));
    // A fixed seed repeats the same delays on each run, though scheduling still shifts the exact
    // point of the kill.
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        pid_t child = ::fork();
        // Must come before the kill: fork returns -1 on failure, and kill with -1 signals every
        // process the user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit, so the child cannot return into gtest or run the fixture's
            // destructor, which would delete the directory the parent still uses.
            for (int n = 1;; ++n)
                LocalStorage::savePlayerData({}, numberedPlayer(n));
        }
        // From 0 to 29999 microseconds, so a kill may land before the first save, in the middle of
        // one or between two.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it is gone before the read, so no writer is still
        // at work here or in the next round.
        int status = 0;
        ::waitpid(child, &status, 0);

        auto read = LocalStorage::readPlayerData();
        ASSERT_TRUE(read) << "round " << round;
        const Player& p = read->player;
        // Which record survives is open: it may be one from an earlier round, and each child
        // counts from 1 again. The level therefore sets the number that the other figures must
        // match.
        const int n = p.level;
        EXPECT_EQ(p.username, "player" + std::to_string(n));
        EXPECT_EQ(p.coin, n);
        EXPECT_EQ(p.gem, n);
        // An assert rather than an expect, because back() on an empty list is undefined.
        ASSERT_EQ(p.unlockedHeros.size(), 3000u);
        EXPECT_EQ(p.unlockedHeros.back(), "hero" + std::to_string(n));
    }
}

}  // namespace
}  // namespace game
