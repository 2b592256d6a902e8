// The SQLite store on its own: the schema across restarts, and transactions that either
// happen whole or not at all.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "server/store/migrations.h"
#include "server/store/sqlite_store.h"

namespace server {
namespace {

struct StoreFile : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quorvi-store-test-" + std::to_string(std::random_device{}()));
    std::string path = (dir / "nested" / "store.db").string();
    ~StoreFile() override { std::filesystem::remove_all(dir); }

    static AccountRow account(const std::string& name) {
        AccountRow a;
        a.username = name;
        a.passwordHash = "h";
        a.heroName = "boy";
        a.coin = 250;
        return a;
    }
};

TEST_F(StoreFile, CreatedOnFirstOpenAndKeptAcrossRestarts) {
    int64_t id = 0;
    {
        SqliteStore store(path);
        EXPECT_EQ(store.schemaVersion(), static_cast<int>(schemaMigrations().size()));
        store.write([&](StoreTx& tx) {
            id = *tx.createAccount(account("ann"));
            tx.setHeroLevel(id, "boy", 3);
        });
    }
    SqliteStore again(path);
    again.read([&](StoreTx& tx) {
        auto a = tx.accountByName("ANN");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->id, id);
        ASSERT_EQ(tx.heroLevels(id).size(), 1u);
        EXPECT_EQ(tx.heroLevels(id)[0].level, 3);
    });
}

TEST_F(StoreFile, AFailedWriteLeavesNothingBehind) {
    SqliteStore store(path);
    EXPECT_THROW(store.write([&](StoreTx& tx) {
        int64_t id = *tx.createAccount(account("ann"));
        AccountRow a = *tx.account(id);
        a.coin = 1;
        tx.updateAccount(a);
        throw std::runtime_error("half-way");
    }),
                 std::runtime_error);
    store.read([&](StoreTx& tx) { EXPECT_FALSE(tx.accountByName("ann")); });
    // A name differing only in case is taken.
    store.write([&](StoreTx& tx) {
        EXPECT_TRUE(tx.createAccount(account("ann")));
        EXPECT_FALSE(tx.createAccount(account("Ann")));
    });
}

TEST_F(StoreFile, AReadTransactionCannotWrite) {
    SqliteStore store(path);
    EXPECT_THROW(store.read([&](StoreTx& tx) { tx.createAccount(account("ann")); }),
                 std::logic_error);
    store.read([&](StoreTx& tx) { EXPECT_FALSE(tx.accountByName("ann")); });
}

TEST_F(StoreFile, AFileFromANewerServerIsRefused) {
    { SqliteStore store(path); }
    {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        db.exec("PRAGMA user_version = 999");
    }
    EXPECT_THROW(SqliteStore store(path), std::runtime_error);
}

// The file holds password hashes, e-mail addresses and token hashes.
TEST_F(StoreFile, OnlyItsOwnerCanReadTheFileAndItsLogs) {
    auto mode = [](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
        return st.st_mode & 07777;
    };
    const mode_t before = ::umask(022);
    {
        SqliteStore store(path);
        store.write([](StoreTx& tx) { tx.createAccount(account("ann")); });
        // The log exists while the store is open; the WAL index is in memory only.
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + "-wal"), 0600u);
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
        EXPECT_EQ(mode(dir.string()), 0700u);
        EXPECT_EQ(mode((dir / "nested").string()), 0700u);
    }
    // A file left readable by an older server is narrowed on the next start.
    ::chmod(path.c_str(), 0644);
    {
        SqliteStore store(path);
        store.write([](StoreTx& tx) { tx.createAccount(account("bob")); });
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + "-wal"), 0600u);
    }
    ::umask(before);
}

}  // namespace
}  // namespace server
