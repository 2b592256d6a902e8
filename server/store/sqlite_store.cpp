/*
 * Keeps accounts, tokens, battles, friends and stored replies in one SQLite file. A read or write
 * call runs its callback between BEGIN and COMMIT and hands it a SqliteTx, whose methods turn
 * store operations into SQL on the connection behind it. Writes take turns on a single connection
 * under a mutex, while reads borrow connections from a pool and run beside them. The constructor
 * creates the file, opens the writer and migrates the schema, in that order, before the checkpoint
 * thread starts and before a reader can open the file.
 */
#include "server/store/sqlite_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/store/migrations.h"
#include "server/store/sqlite_statement.h"

namespace server {
namespace {

using sqlite::Connection;
using sqlite::Statement;

// The order here is a contract with readAccount, which reads by position. Add a column at the end
// and read it there under the next number; one put in the middle shifts all that follow it.
const char* kAccountColumns =
    "id, username, password_hash, email, device_id, level, xp, coin, gem, hero_name, "
    "total_victory, total_defeat, total_draw, seconds_played, tutorial_upgrade_used, "
    "free_gold_taken_at, created_at";

// Column numbers follow kAccountColumns and start at 0, whereas bind numbers parameters from 1.
// The texts are copied out, so the row outlives a reset of the statement.
AccountRow readAccount(Statement& s) {
    AccountRow a;
    a.id = s.int64At(0);
    a.username = s.textAt(1);
    a.passwordHash = s.textAt(2);
    a.email = s.textAt(3);
    a.deviceId = s.textAt(4);
    a.level = s.intAt(5);
    a.xp = s.int64At(6);
    a.coin = s.int64At(7);
    a.gem = s.int64At(8);
    a.heroName = s.textAt(9);
    a.totalVictory = s.intAt(10);
    a.totalDefeat = s.intAt(11);
    a.totalDraw = s.intAt(12);
    a.secondsPlayed = s.doubleAt(13);
    a.tutorialUpgradeUsed = s.intAt(14) != 0;
    a.freeGoldTakenAt = s.int64At(15);
    a.createdAt = s.int64At(16);
    return a;
}

// Makes the text that splitBoosters reads back: {3, 1, 4} becomes "3,1,4", and an empty list
// becomes an empty text.
std::string joinBoosters(const std::vector<int>& boosters) {
    std::string out;
    for (int b : boosters) {
        if (!out.empty()) out += ',';
        out += std::to_string(b);
    }
    return out;
}

// For "3,1,4" the start moves 0, 2, 4 and then 6, past the size of 5, which ends the loop. An
// empty text gives an empty list; a part that is not a number makes std::stoi throw.
std::vector<int> splitBoosters(const std::string& text) {
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        // The last number has no comma after it, so the end of the text serves as one.
        if (comma == std::string::npos) comma = text.size();
        out.push_back(std::stoi(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return out;
}

// Account queries are built once from the column list; the pointers stay valid for the run.
struct AccountQueries {
    std::string byId = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?";
    std::string byName =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username = ?";
    // An account with no battle counted is left out. Ties on level and xp go to the lower id,
    // which makes the order total; rankOf spells out the same order and has to change along with
    // this one.
    std::string leaders = std::string("SELECT ") + kAccountColumns +
                          " FROM accounts WHERE total_victory + total_defeat + total_draw > 0"
                          " ORDER BY level DESC, xp DESC, id LIMIT ?";
    // The column list is unqualified, so a column added to friends under one of its names would
    // make this query ambiguous. The friend_id after since keeps friends made at the same moment
    // in a fixed order, so that pages neither repeat nor skip them.
    std::string friends = std::string("SELECT ") + kAccountColumns +
                          " FROM friends JOIN accounts ON accounts.id = friends.friend_id WHERE "
                          "friends.player_id = ? ORDER BY friends.since DESC, friends.friend_id "
                          "DESC LIMIT ? OFFSET ?";
};

// A function-local static is built on the first call, and the language makes that initialisation
// happen once even when several connection threads arrive together.
const AccountQueries& accountQueries() {
    static const AccountQueries queries;
    return queries;
}

// One transaction's view of the store, built by inTransaction for the length of the callback; a
// callback must not keep a reference to it. Connection::prepare finds statements by the address of
// their SQL, so the text passed must be a literal or a static string: a temporary's address could
// come back with other text and fetch the wrong statement.
class SqliteTx final : public StoreTx {
public:
    SqliteTx(Connection& c, bool writable) : c_(c), writable_(writable) {}

    // The id in the row passed in is ignored, as SQLite assigns one. Columns, placeholders and
    // bind numbers have to stay in step.
    std::optional<int64_t> createAccount(const AccountRow& a) override {
        mustWrite();
        auto& s = c_.prepare(
            "INSERT INTO accounts (username, password_hash, email, device_id, level, xp, coin, "
            "gem, hero_name, total_victory, total_defeat, total_draw, seconds_played, "
            "tutorial_upgrade_used, free_gold_taken_at, created_at) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (username) DO NOTHING");
        s.bind(1, a.username);
        s.bind(2, a.passwordHash);
        s.bind(3, a.email);
        s.bind(4, a.deviceId);
        s.bind(5, a.level);
        s.bind(6, a.xp);
        s.bind(7, a.coin);
        s.bind(8, a.gem);
        s.bind(9, a.heroName);
        s.bind(10, a.totalVictory);
        s.bind(11, a.totalDefeat);
        s.bind(12, a.totalDraw);
        s.bind(13, a.secondsPlayed);
        s.bind(14, a.tutorialUpgradeUsed ? 1 : 0);
        s.bind(15, a.freeGoldTakenAt);
        s.bind(16, a.createdAt);
        // A taken username inserts nothing and changes 0 rows. Leaving here matters, because the
        // last insert rowid would then still be that of some earlier insert on this connection.
        if (s.exec() == 0) return std::nullopt;
        return c_.db().getLastInsertRowid();
    }

    std::optional<AccountRow> account(int64_t id) override {
        auto& s = c_.prepare(accountQueries().byId.c_str());
        s.bind(1, id);
        if (!s.executeStep()) return std::nullopt;
        AccountRow a = readAccount(s);
        // The statement stopped on a row and would hold its read open; the reset ends that. When
        // no row was found the step had already run to the end, so the early return needs none.
        s.reset();
        return a;
    }

    std::optional<AccountRow> accountByName(std::string_view username) override {
        auto& s = c_.prepare(accountQueries().byName.c_str());
        s.bind(1, std::string(username));
        if (!s.executeStep()) return std::nullopt;
        AccountRow a = readAccount(s);
        s.reset();
        return a;
    }

    // Replaces the listed columns with the row's values and leaves username, password hash and
    // creation time alone. The values are absolute, not increments, so read the row in the same
    // write transaction, or changes made in between are overwritten. An unknown id changes nothing
    // and is not reported.
    void updateAccount(const AccountRow& a) override {
        mustWrite();
        auto& s = c_.prepare(
            "UPDATE accounts SET email = ?, device_id = ?, level = ?, xp = ?, coin = ?, gem = ?, "
            "hero_name = ?, total_victory = ?, total_defeat = ?, total_draw = ?, "
            "seconds_played = ?, tutorial_upgrade_used = ?, free_gold_taken_at = ? WHERE id = ?");
        s.bind(1, a.email);
        s.bind(2, a.deviceId);
        s.bind(3, a.level);
        s.bind(4, a.xp);
        s.bind(5, a.coin);
        s.bind(6, a.gem);
        s.bind(7, a.heroName);
        s.bind(8, a.totalVictory);
        s.bind(9, a.totalDefeat);
        s.bind(10, a.totalDraw);
        s.bind(11, a.secondsPlayed);
        s.bind(12, a.tutorialUpgradeUsed ? 1 : 0);
        s.bind(13, a.freeGoldTakenAt);
        s.bind(14, a.id);
        s.exec();
    }

    std::vector<HeroLevelRow> heroLevels(int64_t playerId) override {
        auto& s = c_.prepare("SELECT hero, level FROM hero_levels WHERE player_id = ?");
        s.bind(1, playerId);
        std::vector<HeroLevelRow> rows;
        while (s.executeStep())
            rows.push_back({s.textAt(0), s.intAt(1)});
        return rows;
    }

    // Inserts the hero's first level or replaces the one stored, even by a lower one. The upsert
    // relies on a unique key over player_id and hero.
    void setHeroLevel(int64_t playerId, std::string_view hero, int level) override {
        mustWrite();
        auto& s = c_.prepare(
            "INSERT INTO hero_levels (player_id, hero, level) VALUES (?, ?, ?) "
            "ON CONFLICT (player_id, hero) DO UPDATE SET level = excluded.level");
        s.bind(1, playerId);
        s.bind(2, std::string(hero));
        s.bind(3, level);
        s.exec();
    }

    // There is no conflict clause, so a row that breaks a constraint throws, and the whole
    // transaction rolls back unless the callback catches it.
    void addToken(std::string_view tokenHash, int64_t playerId, int64_t expiresAt) override {
        mustWrite();
        auto& s = c_.prepare("INSERT INTO tokens (hash, player_id, expires_at) VALUES (?, ?, ?)");
        s.bind(1, std::string(tokenHash));
        s.bind(2, playerId);
        s.bind(3, expiresAt);
        s.exec();
    }

    // Expiry is not tested here: a token past its time is returned until deleteExpiredTokens
    // removes it, so the caller has to compare expiresAt.
    std::optional<TokenRow> token(std::string_view tokenHash) override {
        auto& s = c_.prepare("SELECT player_id, expires_at FROM tokens WHERE hash = ?");
        s.bind(1, std::string(tokenHash));
        if (!s.executeStep()) return std::nullopt;
        TokenRow row{s.int64At(0), s.int64At(1)};
        s.reset();
        return row;
    }

    void deleteToken(std::string_view tokenHash) override {
        mustWrite();
        auto& s = c_.prepare("DELETE FROM tokens WHERE hash = ?");
        s.bind(1, std::string(tokenHash));
        s.exec();
    }

    // The bound is inclusive: with now at 100, a token that expires at 100 goes and one that
    // expires at 101 stays.
    void deleteExpiredTokens(int64_t now) override {
        mustWrite();
        auto& s = c_.prepare("DELETE FROM tokens WHERE expires_at <= ?");
        s.bind(1, now);
        s.exec();
    }

    // End time, win status, to_tell and notice are not given and take their column defaults.
    // Queries for open battles look for a NULL end time.
    void addBattle(const BattleRow& b) override {
        mustWrite();
        auto& s = c_.prepare(
            "INSERT INTO battles (id, player_id, kind, hard_mode, boosters, started_at_ms, "
            "paid_coin, node) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, b.id);
        s.bind(2, b.playerId);
        s.bind(3, static_cast<int>(b.kind));
        s.bind(4, b.hardMode ? 1 : 0);
        s.bind(5, joinBoosters(b.boosters));
        s.bind(6, b.startedAtMs);
        s.bind(7, b.paidCoin);
        s.bind(8, b.node);
        s.exec();
    }

    // Shared start of the battle queries; battleAt reads these columns by position, so the two
    // change together. Each query appends its own WHERE clause.
    static constexpr const char* kBattleColumns =
        "SELECT id, player_id, kind, hard_mode, boosters, started_at_ms, ended_at_ms, "
        "win_status, paid_coin, node, to_tell, notice FROM battles ";

    // The player belongs to the key, since one battle id can have a row for each side (see
    // battleSides). The SQL is a static string so that its address stays the same from call to
    // call.
    std::optional<BattleRow> battle(std::string_view id, int64_t playerId) override {
        static const std::string sql =
            std::string(kBattleColumns) + "WHERE id = ? AND player_id = ?";
        auto& s = c_.prepare(sql.c_str());
        s.bind(1, std::string(id));
        s.bind(2, playerId);
        return readBattle(s);
    }

    // When several battles of the kind are open, the one started last wins.
    std::optional<BattleRow> latestOpenBattle(int64_t playerId, BattleKind kind) override {
        static const std::string sql = std::string(kBattleColumns) +
                                       "WHERE player_id = ? AND kind = ? AND ended_at_ms IS NULL "
                                       "ORDER BY started_at_ms DESC LIMIT 1";
        auto& s = c_.prepare(sql.c_str());
        s.bind(1, playerId);
        s.bind(2, static_cast<int>(kind));
        return readBattle(s);
    }

    static BattleRow battleAt(Statement& s) {
        BattleRow b;
        b.id = s.textAt(0);
        b.playerId = s.int64At(1);
        b.kind = static_cast<BattleKind>(s.intAt(2));
        b.hardMode = s.intAt(3) != 0;
        b.boosters = splitBoosters(s.textAt(4));
        b.startedAtMs = s.int64At(5);
        // SQLite reads NULL as 0 through the integer call, which would look like an end at time 0.
        // The check leaves the field of an open battle at its default instead.
        if (!s.nullAt(6)) b.endedAtMs = s.int64At(6);
        b.winStatus = s.intAt(7);
        b.paidCoin = s.int64At(8);
        b.node = s.textAt(9);
        b.toTell = s.intAt(10) != 0;
        b.notice = s.textAt(11);
        return b;
    }

    // Takes a statement already bound, reads at most one row and resets it, so callers must not
    // step it again.
    static std::optional<BattleRow> readBattle(Statement& s) {
        if (!s.executeStep()) return std::nullopt;
        BattleRow b = battleAt(s);
        s.reset();
        return b;
    }

    static std::vector<BattleRow> readBattles(Statement& s) {
        std::vector<BattleRow> rows;
        while (s.executeStep())
            rows.push_back(battleAt(s));
        s.reset();
        return rows;
    }

    std::vector<BattleRow> openBattlesOfNode(BattleKind kind, std::string_view node) override {
        static const std::string sql =
            std::string(kBattleColumns) +
            "WHERE node = ? AND kind = ? AND ended_at_ms IS NULL ORDER BY started_at_ms, id";
        auto& s = c_.prepare(sql.c_str());
        s.bind(1, std::string(node));
        s.bind(2, static_cast<int>(kind));
        return readBattles(s);
    }

    std::vector<BattleRow> battleSides(std::string_view id) override {
        static const std::string sql = std::string(kBattleColumns) + "WHERE id = ?";
        auto& s = c_.prepare(sql.c_str());
        s.bind(1, std::string(id));
        return readBattles(s);
    }

    // The test for a NULL end time lets a battle be settled once: the first call returns true, and
    // a later one finds no open row and returns false. Unlike abandonOpenBattles, it also sets
    // to_tell, so battlesToTell will list the battle.
    bool settleBattle(std::string_view id, int64_t playerId, int64_t endedAtMs) override {
        mustWrite();
        auto& s = c_.prepare(
            "UPDATE battles SET ended_at_ms = ?, win_status = ?, to_tell = 1 "
            "WHERE id = ? AND player_id = ? AND ended_at_ms IS NULL");
        s.bind(1, endedAtMs);
        s.bind(2, kBattleAbandoned);
        s.bind(3, std::string(id));
        s.bind(4, playerId);
        return s.exec() > 0;
    }

    // Oldest end first, with the id deciding between battles that ended in the same millisecond.
    std::vector<BattleRow> battlesToTell(int64_t playerId) override {
        static const std::string sql =
            std::string(kBattleColumns) +
            "WHERE player_id = ? AND to_tell = 1 ORDER BY ended_at_ms, id";
        auto& s = c_.prepare(sql.c_str());
        s.bind(1, playerId);
        return readBattles(s);
    }

    // Clears the notice along with the flag, so a later settlement does not bring an old notice
    // back.
    void markTold(std::string_view id, int64_t playerId) override {
        mustWrite();
        auto& s = c_.prepare(
            "UPDATE battles SET to_tell = 0, notice = '' WHERE id = ? AND player_id = ?");
        s.bind(1, std::string(id));
        s.bind(2, playerId);
        s.exec();
    }

    // Stores the notice and flags the battle to be told again. Does nothing while the battle is
    // still open, so finish or settle it first.
    void keepNotice(std::string_view id, int64_t playerId, std::string_view notice) override {
        mustWrite();
        auto& s = c_.prepare(
            "UPDATE battles SET to_tell = 1, notice = ? WHERE id = ? AND player_id = ? AND "
            "ended_at_ms IS NOT NULL");
        s.bind(1, notice);
        s.bind(2, std::string(id));
        s.bind(3, playerId);
        s.exec();
    }

    // Has no test for an open battle, so it also replaces the end and result of one already ended.
    // It leaves to_tell and notice as they are.
    void finishBattle(std::string_view id, int64_t playerId, int64_t endedAtMs,
                      int winStatus) override {
        mustWrite();
        auto& s = c_.prepare(
            "UPDATE battles SET ended_at_ms = ?, win_status = ? WHERE id = ? AND player_id = ?");
        s.bind(1, endedAtMs);
        s.bind(2, winStatus);
        s.bind(3, std::string(id));
        s.bind(4, playerId);
        s.exec();
    }

    void abandonOpenBattles(int64_t playerId, BattleKind kind, int64_t nowMs) override {
        mustWrite();
        // An abandoned battle ends with no result (kBattleAbandoned); it never pays.
        auto& s = c_.prepare(
            "UPDATE battles SET ended_at_ms = ?, win_status = 2 "
            "WHERE player_id = ? AND kind = ? AND ended_at_ms IS NULL");
        s.bind(1, nowMs);
        s.bind(2, playerId);
        s.bind(3, static_cast<int>(kind));
        s.exec();
    }

    void addGrant(int64_t playerId, std::string_view kind, int64_t at) override {
        mustWrite();
        auto& s = c_.prepare("INSERT INTO grants (player_id, kind, at) VALUES (?, ?, ?)");
        s.bind(1, playerId);
        s.bind(2, std::string(kind));
        s.bind(3, at);
        s.exec();
    }

    // The start is inclusive: with since at 100, a grant at 100 counts and one at 99 does not.
    int countGrants(int64_t playerId, std::string_view kind, int64_t since) override {
        auto& s =
            c_.prepare("SELECT COUNT(*) FROM grants WHERE player_id = ? AND kind = ? AND at >= ?");
        s.bind(1, playerId);
        s.bind(2, std::string(kind));
        s.bind(3, since);
        // COUNT(*) without grouping yields one row even when nothing matches, so the result of the
        // step needs no test.
        s.executeStep();
        int n = s.intAt(0);
        s.reset();
        return n;
    }

    std::vector<AccountRow> leaders(int limit) override {
        auto& s = c_.prepare(accountQueries().leaders.c_str());
        s.bind(1, limit);
        std::vector<AccountRow> rows;
        while (s.executeStep())
            rows.push_back(readAccount(s));
        return rows;
    }

    // Counts the accounts that leaders would place ahead and adds 1. With (level 5, xp 10, id 3),
    // (5, 10, 7) and (4, 90, 1), player 7 has one ahead and is 2nd, while player 1 has two ahead
    // and is 3rd. An account without battles, or an unknown id, gives -1.
    int rankOf(int64_t playerId) override {
        auto& s = c_.prepare(
            "SELECT CASE WHEN a.total_victory + a.total_defeat + a.total_draw = 0 THEN -1 ELSE "
            "(SELECT COUNT(*) FROM accounts b WHERE b.total_victory + b.total_defeat + "
            "b.total_draw > 0 AND (b.level > a.level OR (b.level = a.level AND (b.xp > a.xp OR "
            "(b.xp = a.xp AND b.id < a.id))))) + 1 END FROM accounts a WHERE a.id = ?");
        s.bind(1, playerId);
        if (!s.executeStep()) return -1;
        int rank = s.intAt(0);
        s.reset();
        return rank;
    }

    // A friendship is two rows, one in each direction, so either player's list is found by
    // player_id alone. Returns true when at least one row was new: if only a to b existed, the
    // counts are 0 and 1, and the missing half is filled in.
    bool addFriends(int64_t a, int64_t b, int64_t atMs) override {
        mustWrite();
        auto& s = c_.prepare(
            "INSERT INTO friends (player_id, friend_id, since) VALUES (?, ?, ?) "
            "ON CONFLICT DO NOTHING");
        s.bind(1, a);
        s.bind(2, b);
        s.bind(3, atMs);
        int added = s.exec();
        // SQLite refuses to bind values to a statement that has been stepped and not reset, so the
        // second direction needs this first.
        s.reset();
        s.bind(1, b);
        s.bind(2, a);
        s.bind(3, atMs);
        added += s.exec();
        return added > 0;
    }

    // Newest friends first, one page at a time: limit 20 with offset 20 gives the 21st to the
    // 40th.
    std::vector<AccountRow> friendsOf(int64_t playerId, int limit, int offset) override {
        auto& s = c_.prepare(accountQueries().friends.c_str());
        s.bind(1, playerId);
        s.bind(2, limit);
        s.bind(3, offset);
        std::vector<AccountRow> rows;
        while (s.executeStep())
            rows.push_back(readAccount(s));
        return rows;
    }

    int countFriends(int64_t playerId) override {
        auto& s = c_.prepare("SELECT count(*) FROM friends WHERE player_id = ?");
        s.bind(1, playerId);
        int n = s.executeStep() ? s.intAt(0) : 0;
        s.reset();
        return n;
    }

    // True only when the device was not known yet; a repeat leaves the first_seen time as it was.
    bool noteDevice(std::string_view deviceId, int64_t now) override {
        mustWrite();
        auto& s =
            c_.prepare("INSERT INTO devices (id, first_seen) VALUES (?, ?) ON CONFLICT DO NOTHING");
        s.bind(1, std::string(deviceId));
        s.bind(2, now);
        return s.exec() > 0;
    }

    // Looks up by player and key alone. The route and request body come back in the row but are
    // not compared with anything here.
    std::optional<IdempotentReplyRow> idempotentReply(int64_t playerId,
                                                      std::string_view key) override {
        auto& s = c_.prepare(
            "SELECT route, request_body, reply, api_status, created_at FROM idempotent_replies "
            "WHERE player_id = ? AND key = ?");
        s.bind(1, playerId);
        s.bind(2, std::string(key));
        std::optional<IdempotentReplyRow> row;
        if (s.executeStep()) {
            row = IdempotentReplyRow{playerId,    std::string(key), s.textAt(0), s.textAt(1),
                                     s.textAt(2), s.intAt(3),       s.int64At(4)};
        }
        s.reset();
        return row;
    }

    // The first reply stored under a key stays; a second insert changes nothing and returns false.
    bool addIdempotentReply(const IdempotentReplyRow& row) override {
        mustWrite();
        auto& s = c_.prepare(
            "INSERT INTO idempotent_replies (player_id, key, route, request_body, reply, "
            "api_status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
        s.bind(1, row.playerId);
        s.bind(2, row.key);
        s.bind(3, row.route);
        s.bind(4, row.requestBody);
        s.bind(5, row.reply);
        s.bind(6, row.apiStatus);
        s.bind(7, row.createdAt);
        return s.exec() > 0;
    }

    // The bound is exclusive, unlike that of deleteExpiredTokens: a reply created exactly at the
    // given time stays.
    void deleteIdempotentRepliesBefore(int64_t at) override {
        mustWrite();
        auto& s = c_.prepare("DELETE FROM idempotent_replies WHERE created_at < ?");
        s.bind(1, at);
        s.exec();
    }

private:
    // Called first in the methods that change data, so that a write within read() fails with a
    // clear error before any SQL runs. Call it in new ones too.
    void mustWrite() const {
        if (!writable_) throw std::logic_error("write inside a read transaction");
    }

    Connection& c_;
    bool writable_;
};

// user_version holds the number of steps already applied, which is also the index of the next one:
// at version 2 of 4, steps[2] and steps[3] run and set it to 3, then 4. Steps may therefore only
// be appended, not reordered or removed.
void runMigrations(SQLite::Database& db) {
    const auto& steps = schemaMigrations();
    int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version > static_cast<int>(steps.size())) {
        throw std::runtime_error("the database was written by a newer quorvi-server (schema " +
                                 std::to_string(version) + ")");
    }
    for (int i = version; i < static_cast<int>(steps.size()); ++i) {
        // The step and its version number commit together. If the step throws, the transaction
        // rolls back on destruction, and the next start tries the same step again.
        SQLite::Transaction tx(db);
        db.exec(steps[static_cast<size_t>(i)]);
        db.exec("PRAGMA user_version = " + std::to_string(i + 1));
        tx.commit();
    }
}

// The file holds password hashes, e-mail addresses and token hashes: only the server's own
// user may read it. Folders made here are 0700; the file is made 0600 before SQLite opens it,
// and SQLite gives its -wal file the mode of the file. A file or log left readable
// by an older server is narrowed.
void prepareOwnerOnlyFile(const std::filesystem::path& file) {
    std::filesystem::path made;
    // Builds the path up part by part, so for a/b/store.db it looks at a and then a/b, and makes
    // what is missing. Folders that exist keep their mode.
    for (const auto& part : file.parent_path()) {
        made /= part;
        struct stat st {};
        if (::stat(made.c_str(), &st) == 0) continue;
        // EEXIST means that something else made the folder after the check above, which is no
        // failure.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot create folder " + made.string() + ": " +
                                     std::strerror(errno));
        }
    }
    // O_EXCL makes the open succeed only when it creates the file. A valid descriptor thus means a
    // new file with the right mode, and an existing one falls through to the narrowing below.
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string name = file.string() + suffix;
        struct stat st {};
        // The mask 077 picks out group and other bits, and 0700 keeps only the owner's: 0644 has
        // 044 set and becomes 0600.
        if (::stat(name.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            ::chmod(name.c_str(), st.st_mode & 0700);
    }
}

}  // namespace

// The state behind the store, used by the threads that call it and by the checkpoint thread.
// writeMutex guards the writer connection, poolMutex the list of idle readers, and stopMutex the
// stopping flag.
struct SqliteStoreImpl {
    std::string path;

    // Checkpoints (copying the log back into the file, with an fsync) run on a thread of their
    // own, so that no request waits for the disk.
    std::thread checkpointer;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    // Runs on the checkpoint thread with a connection of its own, as a connection serves one
    // thread at a time. The wait returns false after a second, which leads to a checkpoint, and
    // true once stopping is set, which ends the loop.
    void checkpointLoop() {
        try {
            Connection c(path, Connection::Kind::writer);
            std::unique_lock lock(stopMutex);
            while (
                !stopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; })) {
                // The checkpoint runs without the lock, so the destructor can set stopping
                // meanwhile. The next wait tests the flag before it sleeps, so a signal sent
                // during a checkpoint is not lost.
                lock.unlock();
                // PASSIVE waits for neither readers nor the writer; what it cannot copy now is
                // left for a later round. tryExec returns an error code instead of throwing, so
                // one failed round does not end the loop.
                c.db().tryExec("PRAGMA wal_checkpoint(PASSIVE)");
                lock.lock();
            }
        } catch (const std::exception& e) {
            // An exception that left the thread's function would end the whole process, so it
            // stops here.
            spdlog::error("checkpoints stopped: {}", e.what());
        }
    }

    std::mutex writeMutex;
    std::unique_ptr<Connection> writer;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Connection>> idleReaders;

    // Hands out the reader returned last, or opens a new one when none is idle. The pool thus
    // grows to the largest number of reads that ran at once. A new connection is opened after the
    // lock is released, so that other readers do not wait for it.
    std::unique_ptr<Connection> takeReader() {
        {
            std::lock_guard lock(poolMutex);
            if (!idleReaders.empty()) {
                auto c = std::move(idleReaders.back());
                idleReaders.pop_back();
                return c;
            }
        }
        return std::make_unique<Connection>(path, Connection::Kind::reader);
    }

    void giveBack(std::unique_ptr<Connection> c) {
        std::lock_guard lock(poolMutex);
        idleReaders.push_back(std::move(c));
    }
};

namespace {

// Runs body between BEGIN and COMMIT, rolling back when it throws. The three statements are
// prepared once per connection like every other.
void inTransaction(Connection& c, const char* begin, bool writable,
                   const std::function<void(StoreTx&)>& body) {
    // Outside the try block because a BEGIN that fails leaves no transaction to roll back.
    c.prepare(begin).exec();
    try {
        SqliteTx tx(c, writable);
        body(tx);
        // Must come before COMMIT, as the callback may have left statements on a row. A COMMIT
        // that throws lands in the handler below and is rolled back like an error from the
        // callback.
        c.resetAll();
        c.prepare("COMMIT").exec();
    } catch (...) {
        c.resetAll();
        try {
            c.prepare("ROLLBACK").exec();
        } catch (const SQLite::Exception&) {
            // Already rolled back by SQLite itself (for example after a full disk).
        }
        // Passes on the error that caused the rollback, so callers see the callback's own
        // exception.
        throw;
    }
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : impl_(std::make_unique<SqliteStoreImpl>()) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, which the
    // connection threads then queue on; nothing here reads them. Only possible before SQLite
    // is first used in the process, and harmless to ask later.
    static std::once_flag noMemoryStatistics;
    std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    impl_->path = path;
    prepareOwnerOnlyFile(std::filesystem::path(path));
    try {
        // The writer is the only connection opened with the create flag.
        impl_->writer = std::make_unique<Connection>(path, Connection::Kind::writer, true);
        auto& db = impl_->writer->db();
        // In WAL mode readers keep their snapshot while a write is under way, which is what lets
        // read() run without writeMutex.
        db.exec("PRAGMA journal_mode = WAL");
        // WAL with NORMAL keeps every committed transaction across a crash of the process;
        // only a power cut can take back the last few.
        db.exec("PRAGMA synchronous = NORMAL");
        db.exec("PRAGMA foreign_keys = ON");
        // Stops commits on the writer from copying the log back themselves; checkpointLoop does
        // that instead.
        db.exec("PRAGMA wal_autocheckpoint = 0");
        runMigrations(db);
    } catch (const SQLite::Exception& e) {
        // Adds the path to SQLite's errors. The error for a newer schema is a plain
        // std::runtime_error and passes this handler unchanged.
        throw std::runtime_error("cannot open database " + path + ": " + e.what());
    }
    // Started last: if an earlier step throws, no running thread is left in the object being
    // destroyed, which would end the process. The raw pointer stays valid because the destructor
    // joins the thread before impl_ goes.
    impl_->checkpointer = std::thread([impl = impl_.get()] { impl->checkpointLoop(); });
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    // The join comes before the final checkpoint, so the loop's connection is closed and no second
    // checkpoint is running to get in its way.
    if (impl_->checkpointer.joinable()) impl_->checkpointer.join();
    if (impl_ && impl_->writer) {
        // Folds the log back into the main file so that a stopped server leaves one file.
        impl_->writer->db().tryExec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
}

// A plain BEGIN takes no snapshot yet; the first SELECT does, and later ones in the same callback
// see the same state. The connection goes back to the pool on both paths, after inTransaction has
// ended its transaction.
void SqliteStore::read(const std::function<void(StoreTx&)>& body) {
    auto connection = impl_->takeReader();
    try {
        inTransaction(*connection, "BEGIN", false, body);
    } catch (...) {
        impl_->giveBack(std::move(connection));
        throw;
    }
    impl_->giveBack(std::move(connection));
}

// BEGIN IMMEDIATE takes the write lock at once, so what the callback reads cannot change before it
// writes. The mutex is not recursive: a callback must not call write or schemaVersion on the same
// store.
void SqliteStore::write(const std::function<void(StoreTx&)>& body) {
    std::lock_guard lock(impl_->writeMutex);
    inTransaction(*impl_->writer, "BEGIN IMMEDIATE", true, body);
}

// Reads through the writer connection, so it needs writeMutex and waits for a write in progress.
int SqliteStore::schemaVersion() const {
    std::lock_guard lock(impl_->writeMutex);
    return impl_->writer->db().execAndGet("PRAGMA user_version").getInt();
}

}  // namespace server
