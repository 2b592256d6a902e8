// The stores on their own, SQLite and PostgreSQL through one suite: the schema across
// restarts, transactions that happen whole or not at all, and writes from many threads that
// lose nothing and pay once. The PostgreSQL cases start a server of their own (labelled
// `cluster`) and are skipped where PostgreSQL is not installed.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "server/store/migrations.h"
#include "server/store/postgres_migrations.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"
#include "tests/fixtures/cluster_services/cluster_services.h"

namespace server {
namespace {

// Runs each suite test against a database held by a Backend, from which the test opens a Store and
// works in write and read transactions. The data belongs to the backend and not to the store, so a
// second open sees what the first one saved, as after a restart. The fixture picks the backend
// from the test's parameter, and the same test bodies serve both databases. The last test stands
// outside the suite, because it looks at the SQLite files themselves.
AccountRow account(const std::string& name) {
    AccountRow a;
    a.username = name;
    a.passwordHash = "h";
    a.heroName = "boy";
    a.coin = 250;
    return a;
}

// One database, opened as often as a test likes; each test gets a fresh one.
class Backend {
public:
    // The fixture deletes its backend through this base class, so the destructor must be virtual
    // for the SQLite directory to be removed.
    virtual ~Backend() = default;
    // The caller owns the store, and destroying it closes that opening only. The database stays
    // until the backend is done with it.
    virtual std::unique_ptr<Store> open() = 0;
    virtual int latestVersion() const = 0;
    // The store must come from this same backend, because the overrides downcast it without a
    // check.
    virtual int versionOf(Store& store) = 0;
    // Marks the database as written by a newer server.
    virtual void pretendNewer() = 0;
};

class SqliteBackend final : public Backend {
public:
    // The tests keep their stores in local variables that end before the backend does, so the
    // files are closed by the time the directory goes.
    ~SqliteBackend() override { std::filesystem::remove_all(dir); }
    std::unique_ptr<Store> open() override { return std::make_unique<SqliteStore>(path); }
    // The version is the number of migrations, so adding one to the list raises the expected
    // version with no change here.
    int latestVersion() const override { return static_cast<int>(schemaMigrations().size()); }
    int versionOf(Store& store) override {
        return static_cast<SqliteStore&>(store).schemaVersion();
    }
    void pretendNewer() override {
        // Opened without the create flag, so a store must have made the file first. Going around
        // SqliteStore leaves the rest of the database as it was.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // user_version is an integer SQLite keeps in the file's header for the application's use;
        // here it holds the schema version.
        db.exec("PRAGMA user_version = 999");
    }

    // dir has to stay declared above path, since members are initialised in that order and path is
    // built from it. The random number keeps runs at the same time apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quorvi-store-test-" + std::to_string(std::random_device{}()));
    // Nothing in this class creates dir or nested, so opening the store has to make the missing
    // directories.
    std::string path = (dir / "nested" / "store.db").string();
};

class PostgresBackend final : public Backend {
public:
    std::unique_ptr<Store> open() override { return std::make_unique<PostgresStore>(address); }
    int latestVersion() const override { return static_cast<int>(postgresMigrations().size()); }
    int versionOf(Store& store) override {
        return static_cast<PostgresStore&>(store).schemaVersion();
    }
    void pretendNewer() override {
        // The temporary store connects, runs the update and closes at the end of the statement. It
        // must open before the version changes, as opening is refused afterwards.
        PostgresStore(address).execute("UPDATE schema_version SET version = 999");
    }

    // The database is requested when the backend is constructed, so merely making a
    // PostgresBackend needs a running server.
    std::string address = fixtures::LocalPostgres::shared().freshDatabase();
};

enum class Kind { sqlite, postgres };
// GoogleTest finds this function through the namespace of Kind and uses it to print the parameter;
// without it a failure would show the value less readably.
void PrintTo(Kind kind, std::ostream* out) {
    *out << (kind == Kind::sqlite ? "sqlite" : "postgres");
}

struct StoreSuite : ::testing::TestWithParam<Kind> {
    void SetUp() override {
        if (GetParam() == Kind::postgres) {
            // This has to come before the backend is made, which already needs the server. When
            // the test is skipped, backend stays null and the test body does not run.
            QUORVI_NEED_POSTGRES();
            backend = std::make_unique<PostgresBackend>();
        } else {
            backend = std::make_unique<SqliteBackend>();
        }
    }
    std::unique_ptr<Backend> backend;
};

TEST_P(StoreSuite, CreatedOnFirstOpenAndKeptAcrossRestarts) {
    int64_t id = 0;
    {
        // The inner block closes the first store before the second is opened, which stands in for
        // a restart.
        auto store = backend->open();
        EXPECT_EQ(backend->versionOf(*store), backend->latestVersion());
        store->write([&](StoreTx& tx) {
            id = *tx.createAccount(account("ann"));
            tx.setHeroLevel(id, "boy", 3);
            // Setting the level again replaces the row for that hero, so after reopening there is
            // one row, with level 4.
            tx.setHeroLevel(id, "boy", 4);
        });
    }
    auto again = backend->open();
    again->read([&](StoreTx& tx) {
        auto a = tx.accountByName("ANN");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->id, id);
        EXPECT_EQ(a->coin, 250);
        ASSERT_EQ(tx.heroLevels(id).size(), 1u);
        EXPECT_EQ(tx.heroLevels(id)[0].level, 4);
    });
}

TEST_P(StoreSuite, AFailedWriteLeavesNothingBehind) {
    auto store = backend->open();
    // The exception is thrown after an insert and an update, so both have to be rolled back, and
    // write must pass it on to the caller.
    EXPECT_THROW(store->write([&](StoreTx& tx) {
        int64_t id = *tx.createAccount(account("ann"));
        AccountRow a = *tx.account(id);
        a.coin = 1;
        tx.updateAccount(a);
        throw std::runtime_error("half-way");
    }),
                 std::runtime_error);
    store->read([&](StoreTx& tx) { EXPECT_FALSE(tx.accountByName("ann")); });
    // A name differing only in case is taken.
    store->write([&](StoreTx& tx) {
        // ann can be created now, so the rolled-back attempt did not keep the name. A taken name
        // gives an empty result and does not throw.
        EXPECT_TRUE(tx.createAccount(account("ann")));
        EXPECT_FALSE(tx.createAccount(account("Ann")));
    });
}

TEST_P(StoreSuite, AReadTransactionCannotWrite) {
    auto store = backend->open();
    EXPECT_THROW(store->read([&](StoreTx& tx) { tx.createAccount(account("ann")); }),
                 std::logic_error);
    // After the refused write the store still answers, and no account was saved.
    store->read([&](StoreTx& tx) { EXPECT_FALSE(tx.accountByName("ann")); });
}

TEST_P(StoreSuite, ADatabaseFromANewerServerIsRefused) {
    { backend->open(); }
    // The store opened and closed just above has already created the schema, which this needs in
    // order to have a version to overwrite.
    backend->pretendNewer();
    EXPECT_THROW(backend->open(), std::runtime_error);
}

// A friends list is read a page at a time, the most recent friendship first, and counted.
TEST_P(StoreSuite, FriendsComeThePageAskedForTheMostRecentFirst) {
    auto store = backend->open();
    store->write([&](StoreTx& tx) {
        const int64_t ann = *tx.createAccount(account("ann"));
        // The times run from 1000 to 1005 for friend0 to friend5, and friend6 gets 1005 as well.
        // The tie is settled by the later account, so friend6 leads the first page.
        for (int i = 0; i < 7; ++i) {
            const int64_t other = *tx.createAccount(account("friend" + std::to_string(i)));
            // Two friendships begun in the same millisecond: the newer account comes first.
            tx.addFriends(ann, other, 1000 + (i == 6 ? 5 : i));
        }
        auto names = [&](int limit, int offset) {
            std::vector<std::string> out;
            for (const auto& row : tx.friendsOf(ann, limit, offset))
                out.push_back(row.username);
            return out;
        };
        EXPECT_EQ(names(3, 0), (std::vector<std::string>{"friend6", "friend5", "friend4"}));
        EXPECT_EQ(names(3, 3), (std::vector<std::string>{"friend3", "friend2", "friend1"}));
        // Offset 6 of 7 leaves one row, so a short page is normal, and an offset past the end
        // gives an empty one.
        EXPECT_EQ(names(3, 6), (std::vector<std::string>{"friend0"}));
        EXPECT_TRUE(names(3, 9).empty());
        EXPECT_EQ(tx.countFriends(ann), 7);
        EXPECT_EQ(tx.countFriends(tx.accountByName("friend3")->id), 1);  // both ways
    });
}

// Every kind of row written and read back the way the services use them.
TEST_P(StoreSuite, RowsComeBackAsWritten) {
    auto store = backend->open();
    int64_t ann = 0, bob = 0;
    store->write([&](StoreTx& tx) {
        ann = *tx.createAccount(account("ann"));
        bob = *tx.createAccount(account("bob"));
        // The stored row is read first and then changed, so updateAccount writes back the fields
        // that are not touched here with their old values.
        AccountRow a = *tx.account(ann);
        a.level = 3;
        a.xp = 120;
        a.gem = 7;
        a.totalVictory = 2;
        a.secondsPlayed = 12.25;
        a.tutorialUpgradeUsed = true;
        a.freeGoldTakenAt = 1700000000;
        tx.updateAccount(a);
        tx.addToken("hash-1", ann, 2000);
        tx.addBattle({"b1", ann, BattleKind::online, true, {0, 3}, 1000, std::nullopt, 0});
        tx.addBattle({"b2", ann, BattleKind::online, false, {}, 2000, std::nullopt, 0});
        // Finishing b1 leaves b2 as the only open battle, which is what latestOpenBattle has to
        // find later.
        tx.finishBattle("b1", ann, 1500, 1);
        tx.addGrant(ann, "free-booster", 100);
        tx.addGrant(ann, "free-booster", 200);
        EXPECT_TRUE(tx.addFriends(ann, bob, 10));
        // The pair counts as one friendship whichever side comes first, so adding it the other way
        // round reports false and changes no count.
        EXPECT_FALSE(tx.addFriends(bob, ann, 20));
        EXPECT_TRUE(tx.noteDevice("d1", 5));
        EXPECT_FALSE(tx.noteDevice("d1", 6));
        tx.addIdempotentReply({ann, "k1", "POST /api/hero/buy", "{}", "{\"status\":200}", 200, 50});
    });
    store->read([&](StoreTx& tx) {
        AccountRow a = *tx.account(ann);
        EXPECT_EQ(a.level, 3);
        EXPECT_EQ(a.xp, 120);
        EXPECT_EQ(a.gem, 7);
        EXPECT_DOUBLE_EQ(a.secondsPlayed, 12.25);
        EXPECT_TRUE(a.tutorialUpgradeUsed);
        EXPECT_EQ(a.freeGoldTakenAt, 1700000000);
        ASSERT_TRUE(tx.token("hash-1"));
        EXPECT_EQ(tx.token("hash-1")->playerId, ann);
        EXPECT_FALSE(tx.token("hash-2"));
        auto b1 = tx.battle("b1", ann);
        ASSERT_TRUE(b1);
        EXPECT_EQ(b1->boosters, (std::vector<int>{0, 3}));
        EXPECT_TRUE(b1->hardMode);
        EXPECT_EQ(b1->endedAtMs, 1500);
        EXPECT_EQ(b1->winStatus, 1);
        EXPECT_EQ(tx.latestOpenBattle(ann, BattleKind::online)->id, "b2");
        EXPECT_FALSE(tx.latestOpenBattle(ann, BattleKind::bot));
        // The grants were made at 100 and 200, so counting from 150 finds only the second.
        EXPECT_EQ(tx.countGrants(ann, "free-booster", 150), 1);
        ASSERT_EQ(tx.friendsOf(bob, 10, 0).size(), 1u);
        EXPECT_EQ(tx.friendsOf(bob, 10, 0)[0].username, "ann");
        EXPECT_EQ(tx.countFriends(bob), 1);
        EXPECT_EQ(tx.rankOf(ann), 1);
        // bob has no victories or other results in his row, so he has no rank and is missing from
        // the leaders, where ann stands alone.
        EXPECT_EQ(tx.rankOf(bob), -1);
        ASSERT_EQ(tx.leaders(10).size(), 1u);
        auto kept = tx.idempotentReply(ann, "k1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->reply, "{\"status\":200}");
        EXPECT_EQ(kept->apiStatus, 200);
    });
    store->write([&](StoreTx& tx) {
        // The token expires at 2000 and is deleted at exactly 2000, so the limit is inclusive. The
        // kept reply dates from 50 and goes with a cut-off of 51.
        tx.deleteExpiredTokens(2000);
        tx.abandonOpenBattles(ann, BattleKind::online, 3000);
        tx.deleteIdempotentRepliesBefore(51);
    });
    store->read([&](StoreTx& tx) {
        EXPECT_FALSE(tx.token("hash-1"));
        EXPECT_EQ(tx.battle("b2", ann)->winStatus, kBattleAbandoned);
        EXPECT_FALSE(tx.idempotentReply(ann, "k1"));
    });
}

// The settlement of battles a stopped server left open: found by node, ended once (a second
// settlement or one after a result changes nothing), and told once.
TEST_P(StoreSuite, OpenBattlesOfANodeAreSettledOnceAndToldOnce) {
    auto store = backend->open();
    int64_t ann = 0, bob = 0;
    auto row = [](std::string id, int64_t player, std::string node, int64_t paid) {
        BattleRow b;
        b.id = std::move(id);
        b.playerId = player;
        b.kind = BattleKind::online;
        b.boosters = {1};
        b.startedAtMs = 1000;
        b.paidCoin = paid;
        b.node = std::move(node);
        return b;
    };
    store->write([&](StoreTx& tx) {
        ann = *tx.createAccount(account("ann"));
        bob = *tx.createAccount(account("bob"));
        tx.addBattle(row("b1", ann, "n1", 54));
        // A battle has one row for each player under a shared id, so the id alone does not pick
        // out a row; finishing, settling and telling all take the player too.
        tx.addBattle(row("b1", bob, "n1", 20));
        tx.addBattle(row("b2", ann, "n2", 20));
        tx.addBattle(row("b3", bob, "n1", 20));
        tx.finishBattle("b3", bob, 1500, 1);
    });
    store->write([&](StoreTx& tx) {
        const auto open = tx.openBattlesOfNode(BattleKind::online, "n1");
        // Of the four rows only the two sides of b1 count: b2 belongs to n2, and b3 has ended.
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0].id, "b1");
        // The order of the two sides is left open, so their payments are checked as a sum, 54 + 20
        // = 74.
        EXPECT_EQ(open[0].paidCoin + open[1].paidCoin, 74);
        EXPECT_EQ(open[0].node, "n1");
        EXPECT_TRUE(tx.openBattlesOfNode(BattleKind::bot, "n1").empty());
        EXPECT_EQ(tx.battleSides("b1").size(), 2u);
        // Only ann's side is settled. bob's side of the same battle stays open, which is why n1
        // still has one open row afterwards.
        EXPECT_TRUE(tx.settleBattle("b1", ann, 2000));
        EXPECT_FALSE(tx.settleBattle("b1", ann, 2100));  // already ended
        EXPECT_FALSE(tx.settleBattle("b3", bob, 2100));  // ended with its result
    });
    store->read([&](StoreTx& tx) {
        const auto b1 = tx.battle("b1", ann);
        EXPECT_EQ(b1->endedAtMs, 2000);
        EXPECT_EQ(b1->winStatus, kBattleAbandoned);
        EXPECT_TRUE(b1->toTell);
        EXPECT_EQ(tx.battle("b3", bob)->winStatus, 1);
        // Settling is what marks a battle to be told. bob has nothing to hear, because his b1 is
        // still open and his b3 ended with a result.
        ASSERT_EQ(tx.battlesToTell(ann).size(), 1u);
        EXPECT_TRUE(tx.battlesToTell(bob).empty());
        EXPECT_EQ(tx.openBattlesOfNode(BattleKind::online, "n1").size(), 1u);
        EXPECT_EQ(tx.openBattlesOfNode(BattleKind::online, "n2").size(), 1u);
    });
    store->write([&](StoreTx& tx) { tx.markTold("b1", ann); });
    store->read([&](StoreTx& tx) { EXPECT_TRUE(tx.battlesToTell(ann).empty()); });
}

// Changes made from what a write read: none may be lost when many run at once, and a change
// guarded by a kept reply runs once however many copies arrive together.
TEST_P(StoreSuite, ParallelWritesLoseNothingAndPayOnce) {
    auto store = backend->open();
    int64_t id = 0;
    store->write([&](StoreTx& tx) { id = *tx.createAccount(account("busy")); });
    constexpr int kThreads = 16, kEach = 10;
    std::atomic<int> paid{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds only because all threads are joined before these locals end.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                store->write([&](StoreTx& tx) {
                    // The read and the update must share one transaction. In separate ones, two
                    // threads could both read 250 and both write 251, and one coin would be lost.
                    AccountRow a = *tx.account(id);
                    a.coin += 1;
                    tx.updateAccount(a);
                });
            }
            store->write([&](StoreTx& tx) {
                // The look-up and the storing of the reply sit in the same transaction as the
                // payment, so a later copy finds the reply and leaves without paying.
                if (tx.idempotentReply(id, "once")) return;
                AccountRow a = *tx.account(id);
                a.gem += 5;
                tx.updateAccount(a);
                tx.addIdempotentReply({id, "once", "POST /x", "", "{}", 200, t});
                ++paid;
            });
        });
    }
    for (auto& t : threads)
        t.join();
    store->read([&](StoreTx& tx) {
        AccountRow a = *tx.account(id);
        // 16 threads adding 10 coins each give 160, so the account goes from 250 to 410. The gems
        // rise by 5 once, not 16 times.
        EXPECT_EQ(a.coin, 250 + kThreads * kEach);
        EXPECT_EQ(a.gem, 5);
    });
    // paid counts how often the paying code ran, not what was committed, so only a lower bound is
    // asked of it. The gem balance shows that the payment took effect once.
    EXPECT_GE(paid.load(), 1);
}

// The prefix becomes part of the test names, so a filter can run the suite on one database alone.
INSTANTIATE_TEST_SUITE_P(OnSqlite, StoreSuite, ::testing::Values(Kind::sqlite));
INSTANTIATE_TEST_SUITE_P(OnPostgres, StoreSuite, ::testing::Values(Kind::postgres));

// The file holds password hashes, e-mail addresses and token hashes.
TEST(SqliteStoreFile, OnlyItsOwnerCanReadTheFileAndItsLogs) {
    SqliteBackend file;
    const std::string& path = file.path;
    auto mode = [](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
        // The mask drops the file type and keeps the permission bits, so the result compares
        // directly with values such as 0600. After a failed stat it is 0, which matches none of
        // them.
        return st.st_mode & 07777;
    };
    // Under this umask new files would usually be 0644 and new directories 0755, so the narrower
    // modes below must come from the store. The mask applies to the whole process, so the old one
    // is put back at the end.
    const mode_t before = ::umask(022);
    {
        SqliteStore store(path);
        // A write is needed for the log file to have been created by the time its mode is read.
        store.write([](StoreTx& tx) { tx.createAccount(account("ann")); });
        // The log exists while the store is open; the WAL index is in memory only.
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + "-wal"), 0600u);
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
        EXPECT_EQ(mode(file.dir.string()), 0700u);
        EXPECT_EQ(mode((file.dir / "nested").string()), 0700u);
    }
    // A file left readable by an older server is narrowed on the next start.
    ::chmod(path.c_str(), 0644);
    {
        SqliteStore store(path);
        store.write([](StoreTx& tx) { tx.createAccount(account("bob")); });
        // Opening the existing file must correct its mode, as the creation step that set it the
        // first time does not happen again.
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + "-wal"), 0600u);
    }
    ::umask(before);
}

}  // namespace
}  // namespace server
