/*
 * Runs each unit of store work as one PostgreSQL transaction on a pooled connection and turns text
 * results into typed rows. A read or write takes an idle connection or opens one, begins, hands
 * the caller's function a transaction object bound to that connection, commits, and returns the
 * connection to the pool. Row locks and conditional statements keep several servers on one
 * database consistent, and failed transactions are rerun where that cannot apply a change twice.
 * Construction brings the schema up to date before any other call, and an optional thread with its
 * own connection listens for deleted tokens.
 */
#include "server/store/postgres_store.h"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "server/store/postgres_connection.h"
#include "server/store/postgres_migrations.h"
#include "server/store/store_unavailable.h"

namespace server {

bool isPostgresAddress(std::string_view store) {
    return store.starts_with("postgresql://") || store.starts_with("postgres://");
}

// Masks the text between the first colon after the scheme and the first at sign, so that the
// result can be shown. With the colon at index 14 and the at sign at 17, the two characters from
// index 15 become three asterisks. An address with no scheme or no at sign comes back unchanged.
std::string withoutPassword(std::string_view address) {
    std::string out(address);
    const size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    const size_t at = out.find('@', scheme + 3);
    if (at == std::string::npos) return out;
    const size_t colon = out.find(':', scheme + 3);
    // A missing colon is npos, larger than any position, so a user name alone is left as it is. A
    // colon after the at sign belongs to the port and also fails this test.
    if (colon < at) out.replace(colon + 1, at - colon - 1, "***");
    return out;
}

namespace {

using namespace pg;

// The order is a contract with readAccount, which reads by position: id is column 0 and created_at
// is column 16. A column added in the middle shifts every index after it.
constexpr const char* kAccountColumns =
    "id, username, password_hash, email, device_id, level, xp, coin, gem, hero_name, "
    "total_victory, total_defeat, total_draw, seconds_played, tutorial_upgrade_used, "
    "free_gold_taken_at, created_at";

// Fits a column into whatever width the row's field has.
template <class Field>
void assign(Field& field, int64_t value) {
    // The cast does not check the range, so the field must be wide enough for what the column
    // holds.
    field = static_cast<Field>(value);
}

// Expects a row selected with kAccountColumns, in that order.
AccountRow readAccount(const Result& r, int row) {
    AccountRow a;
    a.id = r.int64(row, 0);
    a.username = r.text(row, 1);
    a.passwordHash = r.text(row, 2);
    a.email = r.text(row, 3);
    a.deviceId = r.text(row, 4);
    assign(a.level, r.int64(row, 5));
    assign(a.xp, r.int64(row, 6));
    assign(a.coin, r.int64(row, 7));
    assign(a.gem, r.int64(row, 8));
    a.heroName = r.text(row, 9);
    assign(a.totalVictory, r.int64(row, 10));
    assign(a.totalDefeat, r.int64(row, 11));
    assign(a.totalDraw, r.int64(row, 12));
    a.secondsPlayed = r.real(row, 13);
    a.tutorialUpgradeUsed = r.boolean(row, 14);
    a.freeGoldTakenAt = r.int64(row, 15);
    a.createdAt = r.int64(row, 16);
    return a;
}

std::vector<AccountRow> readAccounts(const Result& r) {
    std::vector<AccountRow> rows;
    rows.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back(readAccount(r, i));
    return rows;
}

// Stores the list as comma-separated text: 3 and 7 become "3,7", and an empty list becomes an
// empty string. splitBoosters reads the same form back.
std::string joinBoosters(const std::vector<int>& boosters) {
    std::string out;
    for (int b : boosters) {
        if (!out.empty()) out += ',';
        out += std::to_string(b);
    }
    return out;
}

// Reverses joinBoosters. For "3,7" the first pass finds the comma at 1, adds 3 and moves to index
// 2; the second finds no comma, takes the end at 3, adds 7 and stops. Empty text gives an empty
// list, and a piece that does not begin with a number makes stoi throw.
std::vector<int> splitBoosters(const std::string& text) {
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        out.push_back(std::stoi(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return out;
}

// Account queries built once from the shared column list. Member order matters: the locked forms
// copy the plain ones, which must be initialized first.
struct AccountQueries {
    std::string byId = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1";
    std::string byIdLocked = byId + " FOR UPDATE";
    // Comparing lowercased names makes the lookup ignore case, the same rule createAccount uses to
    // detect a taken name.
    std::string byName = std::string("SELECT ") + kAccountColumns +
                         " FROM accounts WHERE lower(username) = lower($1)";
    std::string byNameLocked = byName + " FOR UPDATE";
    // Accounts with no finished battle are left out, and the lower id wins a tie in level and xp.
    // rankOf repeats this order and must change with it.
    std::string leaders = std::string("SELECT ") + kAccountColumns +
                          " FROM accounts WHERE total_victory + total_defeat + total_draw > 0"
                          " ORDER BY level DESC, xp DESC, id LIMIT $1";
    // The account columns are unqualified in this join, so a column added to friends under one of
    // their names would make the query ambiguous. The friend_id tie-break keeps pages stable when
    // several friendships share one time.
    std::string friends = std::string("SELECT ") + kAccountColumns +
                          " FROM friends JOIN accounts ON accounts.id = friends.friend_id WHERE "
                          "friends.player_id = $1 ORDER BY friends.since DESC, friends.friend_id "
                          "DESC LIMIT $2 OFFSET $3";
};

// The strings must live as long as the process because Connection remembers prepared statements by
// the address of their text. A temporary string could reuse an old address and run the wrong
// statement. The static strings in the battle queries below exist for the same reason.
const AccountQueries& accountQueries() {
    static const AccountQueries queries;
    return queries;
}

// Ends with a space so that callers can append their WHERE clause directly. battleAt depends on
// this column order.
constexpr const char* kBattleColumns =
    "SELECT id, player_id, kind, hard_mode, boosters, started_at_ms, ended_at_ms, win_status, "
    "paid_coin, node, to_tell, notice FROM battles ";

BattleRow battleAt(const Result& r, int row) {
    BattleRow b;
    b.id = r.text(row, 0);
    b.playerId = r.int64(row, 1);
    b.kind = static_cast<BattleKind>(r.int64(row, 2));
    b.hardMode = r.boolean(row, 3);
    b.boosters = splitBoosters(r.text(row, 4));
    b.startedAtMs = r.int64(row, 5);
    // A null end time means the battle is still open, so the field is left unset instead of
    // becoming 0.
    if (!r.null(row, 6)) b.endedAtMs = r.int64(row, 6);
    assign(b.winStatus, r.int64(row, 7));
    b.paidCoin = r.int64(row, 8);
    b.node = r.text(row, 9);
    b.toTell = r.boolean(row, 10);
    b.notice = r.text(row, 11);
    return b;
}

std::optional<BattleRow> readBattle(const Result& r) {
    if (r.rows() == 0) return std::nullopt;
    return battleAt(r, 0);
}

std::vector<BattleRow> readBattles(const Result& r) {
    std::vector<BattleRow> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back(battleAt(r, i));
    return rows;
}

// The store's operations within one transaction. It borrows the connection and neither begins nor
// commits, so it is valid only while the caller's function runs. Errors from the database leave as
// PgError, which PostgresStoreImpl::transaction uses to decide on a retry.
class PostgresTx final : public StoreTx {
public:
    PostgresTx(Connection& c, bool writable) : c_(c), writable_(writable) {}

    // Returns the new id, or nothing when the name is taken in any letter case. The insert itself
    // decides this, so two servers registering one name at once cannot both succeed. The conflict
    // target has to match a unique index on lower(username), or PostgreSQL rejects the statement.
    std::optional<int64_t> createAccount(const AccountRow& a) override {
        mustWrite();
        auto r = c_.run(
            "INSERT INTO accounts (username, password_hash, email, device_id, level, xp, coin, "
            "gem, hero_name, total_victory, total_defeat, total_draw, seconds_played, "
            "tutorial_upgrade_used, free_gold_taken_at, created_at) VALUES ($1, $2, $3, $4, $5, "
            "$6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16) "
            "ON CONFLICT ((lower(username))) DO NOTHING RETURNING id",
            Params()
                .add(a.username)
                .add(a.passwordHash)
                .add(a.email)
                .add(a.deviceId)
                .add(a.level)
                .add(a.xp)
                .add(a.coin)
                .add(a.gem)
                .add(a.heroName)
                .add(a.totalVictory)
                .add(a.totalDefeat)
                .add(a.totalDraw)
                .add(a.secondsPlayed)
                .add(a.tutorialUpgradeUsed)
                .add(a.freeGoldTakenAt)
                .add(a.createdAt));
        if (r.rows() == 0) return std::nullopt;
        return r.int64(0, 0);
    }

    // Inside a write, the account row is locked until the commit: the change that follows is
    // made from what this transaction read, never from a copy another server is changing.
    std::optional<AccountRow> account(int64_t id) override {
        // The lock is chosen by transaction kind because PostgreSQL refuses FOR UPDATE in a
        // read-only transaction. Two writes locking the same accounts in opposite order can
        // deadlock; PostgreSQL then cancels one, and transaction runs it again.
        const auto& q = accountQueries();
        auto r = c_.run(writable_ ? q.byIdLocked.c_str() : q.byId.c_str(), Params().add(id));
        if (r.rows() == 0) return std::nullopt;
        return readAccount(r, 0);
    }

    std::optional<AccountRow> accountByName(std::string_view username) override {
        const auto& q = accountQueries();
        auto r =
            c_.run(writable_ ? q.byNameLocked.c_str() : q.byName.c_str(), Params().add(username));
        if (r.rows() == 0) return std::nullopt;
        return readAccount(r, 0);
    }

    // Writes absolute values, not differences, so the row should come from account or
    // accountByName in this same write; their lock keeps a concurrent change from being
    // overwritten. The user name, password hash and creation time are not stored here, so changes
    // to them in the row have no effect.
    void updateAccount(const AccountRow& a) override {
        mustWrite();
        c_.run(
            "UPDATE accounts SET email = $1, device_id = $2, level = $3, xp = $4, coin = $5, "
            "gem = $6, hero_name = $7, total_victory = $8, total_defeat = $9, total_draw = $10, "
            "seconds_played = $11, tutorial_upgrade_used = $12, free_gold_taken_at = $13 "
            "WHERE id = $14",
            Params()
                .add(a.email)
                .add(a.deviceId)
                .add(a.level)
                .add(a.xp)
                .add(a.coin)
                .add(a.gem)
                .add(a.heroName)
                .add(a.totalVictory)
                .add(a.totalDefeat)
                .add(a.totalDraw)
                .add(a.secondsPlayed)
                .add(a.tutorialUpgradeUsed)
                .add(a.freeGoldTakenAt)
                .add(a.id));
    }

    std::vector<HeroLevelRow> heroLevels(int64_t playerId) override {
        auto r = c_.run("SELECT hero, level FROM hero_levels WHERE player_id = $1",
                        Params().add(playerId));
        std::vector<HeroLevelRow> rows;
        for (int i = 0; i < r.rows(); ++i) {
            HeroLevelRow row{r.text(i, 0), 1};
            assign(row.level, r.int64(i, 1));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Inserts the hero's first level or replaces the stored one, so callers need not know whether
    // a row exists.
    void setHeroLevel(int64_t playerId, std::string_view hero, int level) override {
        mustWrite();
        c_.run(
            "INSERT INTO hero_levels (player_id, hero, level) VALUES ($1, $2, $3) "
            "ON CONFLICT (player_id, hero) DO UPDATE SET level = excluded.level",
            Params().add(playerId).add(hero).add(level));
    }

    void addToken(std::string_view tokenHash, int64_t playerId, int64_t expiresAt) override {
        mustWrite();
        c_.run("INSERT INTO tokens (hash, player_id, expires_at) VALUES ($1, $2, $3)",
               Params().add(tokenHash).add(playerId).add(expiresAt));
    }

    // An expired token is still returned until deleteExpiredTokens removes it, so the caller has
    // to compare the expiry time.
    std::optional<TokenRow> token(std::string_view tokenHash) override {
        auto r = c_.run("SELECT player_id, expires_at FROM tokens WHERE hash = $1",
                        Params().add(tokenHash));
        if (r.rows() == 0) return std::nullopt;
        return TokenRow{r.int64(0, 0), r.int64(0, 1)};
    }

    // The notice goes out when the transaction commits, and only then.
    void deleteToken(std::string_view tokenHash) override {
        mustWrite();
        c_.run("DELETE FROM tokens WHERE hash = $1", Params().add(tokenHash));
        // The channel name must match the LISTEN in PostgresStoreImpl::watch, and the payload is
        // the hash that its deleted callback receives. The notice is sent even if no row was
        // deleted.
        c_.run("SELECT pg_notify('quorvi_tokens', $1)", Params().add(tokenHash));
    }

    void deleteExpiredTokens(int64_t now) override {
        mustWrite();
        // The bound is inclusive: a token that expires exactly at now is removed.
        c_.run("DELETE FROM tokens WHERE expires_at <= $1", Params().add(now));
    }

    // Leaves out the end time, win status, to_tell and notice, which start at their column
    // defaults, so the new battle counts as open.
    void addBattle(const BattleRow& b) override {
        mustWrite();
        c_.run(
            "INSERT INTO battles (id, player_id, kind, hard_mode, boosters, started_at_ms, "
            "paid_coin, node) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            Params()
                .add(b.id)
                .add(b.playerId)
                .add(static_cast<int>(b.kind))
                .add(b.hardMode)
                .add(joinBoosters(b.boosters))
                .add(b.startedAtMs)
                .add(b.paidCoin)
                .add(b.node));
    }

    std::optional<BattleRow> battle(std::string_view id, int64_t playerId) override {
        static const std::string sql =
            std::string(kBattleColumns) + "WHERE id = $1 AND player_id = $2";
        return readBattle(c_.run(sql.c_str(), Params().add(id).add(playerId)));
    }

    // If several battles of this kind are open, the one started last is returned.
    std::optional<BattleRow> latestOpenBattle(int64_t playerId, BattleKind kind) override {
        static const std::string sql = std::string(kBattleColumns) +
                                       "WHERE player_id = $1 AND kind = $2 AND ended_at_ms IS NULL "
                                       "ORDER BY started_at_ms DESC LIMIT 1";
        return readBattle(c_.run(sql.c_str(), Params().add(playerId).add(static_cast<int>(kind))));
    }

    // Has no condition on the battle being open, so a second call overwrites the earlier end time
    // and status. settleBattle is the form that acts only once.
    void finishBattle(std::string_view id, int64_t playerId, int64_t endedAtMs,
                      int winStatus) override {
        mustWrite();
        c_.run(
            "UPDATE battles SET ended_at_ms = $1, win_status = $2 WHERE id = $3 AND "
            "player_id = $4",
            Params().add(endedAtMs).add(winStatus).add(id).add(playerId));
    }

    std::vector<BattleRow> openBattlesOfNode(BattleKind kind, std::string_view node) override {
        static const std::string sql =
            std::string(kBattleColumns) +
            "WHERE node = $1 AND kind = $2 AND ended_at_ms IS NULL ORDER BY started_at_ms, id";
        return readBattles(c_.run(sql.c_str(), Params().add(node).add(static_cast<int>(kind))));
    }

    std::vector<BattleRow> battleSides(std::string_view id) override {
        static const std::string sql = std::string(kBattleColumns) + "WHERE id = $1";
        return readBattles(c_.run(sql.c_str(), Params().add(id)));
    }

    // Returns true only to the call that closed this side. If two servers try together, the second
    // waits for the row, finds ended_at_ms filled and changes nothing, so work that follows a true
    // result is done once. It also marks the row for battlesToTell.
    bool settleBattle(std::string_view id, int64_t playerId, int64_t endedAtMs) override {
        mustWrite();
        return c_.run(
                     "UPDATE battles SET ended_at_ms = $1, win_status = $2, to_tell = true "
                     "WHERE id = $3 AND player_id = $4 AND ended_at_ms IS NULL",
                     Params().add(endedAtMs).add(kBattleAbandoned).add(id).add(playerId))
                   .changed() > 0;
    }

    // Returns battles marked by settleBattle or keepNotice, oldest ending first. They are returned
    // again on later calls until markTold clears the mark.
    std::vector<BattleRow> battlesToTell(int64_t playerId) override {
        static const std::string sql = std::string(kBattleColumns) +
                                       "WHERE player_id = $1 AND to_tell ORDER BY ended_at_ms, id";
        return readBattles(c_.run(sql.c_str(), Params().add(playerId)));
    }

    void markTold(std::string_view id, int64_t playerId) override {
        mustWrite();
        c_.run("UPDATE battles SET to_tell = false, notice = '' WHERE id = $1 AND player_id = $2",
               Params().add(id).add(playerId));
    }

    // Takes effect only on a battle that has ended, so within a transaction finishBattle has to
    // come first. On an open battle it changes nothing and reports nothing.
    void keepNotice(std::string_view id, int64_t playerId, std::string_view notice) override {
        mustWrite();
        c_.run(
            "UPDATE battles SET to_tell = true, notice = $1 WHERE id = $2 AND player_id = $3 AND "
            "ended_at_ms IS NOT NULL",
            Params().add(notice).add(id).add(playerId));
    }

    void abandonOpenBattles(int64_t playerId, BattleKind kind, int64_t nowMs) override {
        mustWrite();
        c_.run(
            "UPDATE battles SET ended_at_ms = $1, win_status = $2 "
            "WHERE player_id = $3 AND kind = $4 AND ended_at_ms IS NULL",
            Params().add(nowMs).add(kBattleAbandoned).add(playerId).add(static_cast<int>(kind)));
    }

    void addGrant(int64_t playerId, std::string_view kind, int64_t at) override {
        mustWrite();
        c_.run("INSERT INTO grants (player_id, kind, at) VALUES ($1, $2, $3)",
               Params().add(playerId).add(kind).add(at));
    }

    // The start of the window is inclusive: a grant made exactly at since is counted.
    int countGrants(int64_t playerId, std::string_view kind, int64_t since) override {
        auto r =
            c_.run("SELECT COUNT(*) FROM grants WHERE player_id = $1 AND kind = $2 AND at >= $3",
                   Params().add(playerId).add(kind).add(since));
        return static_cast<int>(r.int64(0, 0));
    }

    std::vector<AccountRow> leaders(int limit) override {
        return readAccounts(c_.run(accountQueries().leaders.c_str(), Params().add(limit)));
    }

    // Counts the ranked accounts ahead of this one and adds 1. For level 3, xp 20 and id 7, one
    // account at level 4 and another at level 3, xp 20 and id 2 are both ahead, which gives rank
    // 3. An unknown player, or one with no finished battle, gets -1.
    int rankOf(int64_t playerId) override {
        auto r = c_.run(
            "SELECT CASE WHEN a.total_victory + a.total_defeat + a.total_draw = 0 THEN -1 ELSE "
            "(SELECT COUNT(*) FROM accounts b WHERE b.total_victory + b.total_defeat + "
            "b.total_draw > 0 AND (b.level > a.level OR (b.level = a.level AND (b.xp > a.xp OR "
            "(b.xp = a.xp AND b.id < a.id))))) + 1 END FROM accounts a WHERE a.id = $1",
            Params().add(playerId));
        if (r.rows() == 0) return -1;
        return static_cast<int>(r.int64(0, 0));
    }

    // Stores the friendship as two rows, one for each direction, so friendsOf and countFriends
    // need to search only player_id. Existing rows keep their original time. The result is true
    // when at least one direction was new.
    bool addFriends(int64_t a, int64_t b, int64_t atMs) override {
        mustWrite();
        auto r = c_.run(
            "INSERT INTO friends (player_id, friend_id, since) VALUES ($1, $2, $3), ($2, $1, $3) "
            "ON CONFLICT DO NOTHING",
            Params().add(a).add(b).add(atMs));
        return r.changed() > 0;
    }

    std::vector<AccountRow> friendsOf(int64_t playerId, int limit, int offset) override {
        return readAccounts(
            c_.run(accountQueries().friends.c_str(),
                   Params().add(playerId).add(int64_t{limit}).add(int64_t{offset})));
    }

    int countFriends(int64_t playerId) override {
        auto r =
            c_.run("SELECT count(*) FROM friends WHERE player_id = $1", Params().add(playerId));
        return r.rows() == 0 ? 0 : static_cast<int>(r.int64(0, 0));
    }

    // True only the first time a device is seen; later calls keep the original first_seen.
    bool noteDevice(std::string_view deviceId, int64_t now) override {
        mustWrite();
        auto r =
            c_.run("INSERT INTO devices (id, first_seen) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                   Params().add(deviceId).add(now));
        return r.changed() > 0;
    }

    // Inside a write, copies of one request that reach two servers at once queue on the key:
    // the second reads the first's reply once that has committed.
    std::optional<IdempotentReplyRow> idempotentReply(int64_t playerId,
                                                      std::string_view key) override {
        // The player id seeds the hash, so equal keys of different players normally take different
        // locks. A hash collision only makes unrelated requests wait. The lock must be taken
        // before the SELECT: at PostgreSQL's default isolation level each statement sees what was
        // committed before it began, so the waiting copy then finds the first one's reply.
        if (writable_) {
            c_.run("SELECT pg_advisory_xact_lock(hashtextextended($2, $1))",
                   Params().add(playerId).add(key));
        }
        auto r = c_.run(
            "SELECT route, request_body, reply, api_status, created_at FROM idempotent_replies "
            "WHERE player_id = $1 AND key = $2",
            Params().add(playerId).add(key));
        if (r.rows() == 0) return std::nullopt;
        IdempotentReplyRow row{playerId, std::string(key), r.text(0, 0), r.text(0, 1), r.text(0, 2),
                               0,        r.int64(0, 4)};
        assign(row.apiStatus, r.int64(0, 3));
        return row;
    }

    // The first reply stored for a key is kept; a later one is dropped and the result is false.
    bool addIdempotentReply(const IdempotentReplyRow& row) override {
        mustWrite();
        auto r = c_.run(
            "INSERT INTO idempotent_replies (player_id, key, route, request_body, reply, "
            "api_status, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
            Params()
                .add(row.playerId)
                .add(row.key)
                .add(row.route)
                .add(row.requestBody)
                .add(row.reply)
                .add(row.apiStatus)
                .add(row.createdAt));
        return r.changed() > 0;
    }

    void deleteIdempotentRepliesBefore(int64_t at) override {
        mustWrite();
        c_.run("DELETE FROM idempotent_replies WHERE created_at < $1", Params().add(at));
    }

private:
    void mustWrite() const {
        // Stops before any SQL is sent. The exception is not a PgError, so transaction rolls back
        // and passes it on without a retry.
        if (!writable_) throw std::logic_error("write inside a read transaction");
    }

    Connection& c_;
    bool writable_;
};

// Every server that opens the database runs this; the lock lets one at a time bring the
// schema forward, and the others then find it current.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7384021)";

// An empty table means a new database, version 0. The table itself must already exist.
int readVersion(Connection& c) {
    auto r = c.exec("SELECT version FROM schema_version");
    return r.rows() == 0 ? 0 : static_cast<int>(r.int64(0, 0));
}

// Applies the outstanding steps in one transaction. PostgreSQL can roll back schema changes, so a
// failing step leaves the database at its old version and not halfway.
void runMigrations(Connection& c) {
    const auto& steps = postgresMigrations();
    c.exec("BEGIN");
    try {
        // Comes before the table is created and the version is read. Otherwise two servers
        // starting together could read the same version and both run the same steps.
        c.exec(kMigrationLock);
        c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = readVersion(c);
        // A schema with more steps than this program knows is refused before anything in it is
        // changed.
        if (version > static_cast<int>(steps.size())) {
            throw std::runtime_error("the database was written by a newer quorvi-server (schema " +
                                     std::to_string(version) + ")");
        }
        // Version v means that steps[0] to steps[v-1] are done. At version 3 with five steps,
        // indexes 3 and 4 run, which are steps 4 and 5.
        for (int i = version; i < static_cast<int>(steps.size()); ++i)
            c.exec(steps[static_cast<size_t>(i)]);
        // Deleting before inserting keeps exactly one row, including on a new database where there
        // is none to update.
        c.exec("DELETE FROM schema_version");
        c.run("INSERT INTO schema_version (version) VALUES ($1)",
              Params().add(static_cast<int>(steps.size())));
        c.exec("COMMIT");
    } catch (...) {
        // An unknown status means the connection is bad, so no rollback can be sent; the server
        // drops the unfinished transaction itself.
        if (PQtransactionStatus(c.raw()) != PQTRANS_UNKNOWN) PQclear(PQexec(c.raw(), "ROLLBACK"));
        throw;
    }
}

}  // namespace

// Holds the connection pool, the retry loop and the token watcher. The mutex guards only the list
// of idle connections; a connection that has been taken belongs to one caller until it is given
// back.
struct PostgresStoreImpl {
    std::string conninfo;

    std::thread watcher;
    std::atomic<bool> stopping{false};

    // Body of the watcher thread: connects, listens, and passes on each deleted token's hash until
    // stopping is set. Notices sent while it is disconnected are never delivered later, so it
    // calls missed both when the link is lost and when it returns. Both callbacks run on this
    // thread and must not throw, since nothing here catches it.
    void watch(const std::function<void(const std::string&)>& deleted,
               const std::function<void()>& missed) {
        bool connectedBefore = true;  // the caches start empty: nothing was missed yet
        while (!stopping) {
            std::unique_ptr<Connection> c;
            try {
                c = std::make_unique<Connection>(conninfo);
                c->exec("LISTEN quorvi_tokens");
            } catch (const std::exception& e) {
                // Warns once per outage, not on every failed attempt.
                if (connectedBefore) spdlog::warn("token notices paused: {}", e.what());
                connectedBefore = false;
                // Waits about a second between attempts, in short sleeps so that shutdown is
                // noticed quickly.
                for (int i = 0; i < 10 && !stopping; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (!connectedBefore) {
                spdlog::info("token notices back");
                // Called after LISTEN has succeeded. A deletion before that point is covered by
                // this call and a later one arrives as a notice, so none falls in between.
                missed();
            }
            connectedBefore = true;
            while (!stopping) {
                pollfd fd{PQsocket(c->raw()), POLLIN, 0};
                // The 200 ms limit is what lets the loop see stopping while no notices arrive. An
                // interrupted wait is not an error and falls through to the next check.
                if (::poll(&fd, 1, 200) < 0 && errno != EINTR) break;
                // PQnotifies reads nothing from the socket; it returns only what this call has
                // already taken in. Failure here means the connection is gone.
                if (!PQconsumeInput(c->raw())) break;
                while (PGnotify* n = PQnotifies(c->raw())) {
                    deleted(n->extra);
                    PQfreemem(n);
                }
            }
            if (!stopping) {
                spdlog::warn("token notices lost: {}", PQerrorMessage(c->raw()));
                connectedBefore = false;
                missed();
            }
        }
    }

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Connection>> idle;

    // Returns an idle connection, or opens one if none is usable. Unhealthy ones are destroyed on
    // the way. The health test reads libpq's last known state without asking the server, so a
    // connection may still fail on its first statement, which transaction handles.
    std::unique_ptr<Connection> take() {
        {
            std::lock_guard lock(poolMutex);
            while (!idle.empty()) {
                auto c = std::move(idle.back());
                idle.pop_back();
                if (c->healthy()) return c;
            }
        }
        // Connecting can take seconds, so it happens after the lock is released and does not hold
        // up other threads.
        return std::make_unique<Connection>(conninfo);
    }

    // Keeps only a healthy connection with no open transaction; any other is closed when c goes
    // out of scope. This keeps the next user from starting inside someone else's unfinished
    // transaction.
    void giveBack(std::unique_ptr<Connection> c) {
        if (!c->healthy() || PQtransactionStatus(c->raw()) != PQTRANS_IDLE) return;
        std::lock_guard lock(poolMutex);
        idle.push_back(std::move(c));
    }

    void drop() {
        std::lock_guard lock(poolMutex);
        idle.clear();
    }

    // Runs body in one transaction, again when PostgreSQL asks for it (see the header).
    void transaction(const char* begin, bool writable, const std::function<void(StoreTx&)>& body) {
        constexpr int kTries = 8;
        for (int attempt = 1;; ++attempt) {
            // Stands outside the try block, so failure to open a connection ends the call at once
            // with StoreUnavailable instead of using up further attempts.
            auto c = take();
            bool committing = false;
            try {
                c->exec(begin);
                PostgresTx tx(*c, writable);
                body(tx);
                // Set just before COMMIT is sent. If the link breaks after this, the change may
                // already be stored, and a rerun could, for example, take a price of 50 coins
                // twice.
                committing = true;
                c->exec("COMMIT");
                giveBack(std::move(c));
                return;
            } catch (const PgError& e) {
                // The connection must leave the failed transaction before giveBack, which
                // otherwise discards it.
                if (!e.connectionLost) PQclear(PQexec(c->raw(), "ROLLBACK"));
                giveBack(std::move(c));
                if (e.connectionLost) {
                    // The database went away (a restart, most often): the pooled connections
                    // are all dead. Before the commit nothing was written and the transaction
                    // can run again on a new connection; during it, the outcome is unknown.
                    drop();
                    if (!committing && attempt < kTries) {
                        spdlog::warn("database connection lost, trying again: {}", e.what());
                        continue;
                    }
                    throw StoreUnavailable("the database connection was lost: " +
                                           std::string(e.what()));
                }
                // Serialization failures and deadlocks are rolled back in full, so the body starts
                // again from fresh reads. The eighth such failure is reported like any other
                // database error.
                if (retryable(e.sqlstate) && attempt < kTries) continue;
                throw std::runtime_error(e.what());
            } catch (...) {
                // Reached when the body throws an exception of its own: its writes are undone and
                // the same exception goes on to the caller.
                if (c && c->healthy()) PQclear(PQexec(c->raw(), "ROLLBACK"));
                if (c) giveBack(std::move(c));
                throw;
            }
        }
    }
};

// Leaves the schema current or throws, so a constructed store is ready for use. An unreachable
// database throws from take, before the migrations begin.
PostgresStore::PostgresStore(const std::string& conninfo)
    : impl_(std::make_unique<PostgresStoreImpl>()) {
    impl_->conninfo = conninfo;
    auto c = impl_->take();
    try {
        runMigrations(*c);
    } catch (const PgError& e) {
        throw std::runtime_error(std::string("cannot prepare the database: ") + e.what());
    }
    impl_->giveBack(std::move(c));
}

PostgresStore::~PostgresStore() {
    // The watcher uses a raw pointer to impl_, so it has to finish before impl_ is destroyed. The
    // join can wait for a poll, a retry pause or a connection attempt in progress.
    impl_->stopping = true;
    if (impl_->watcher.joinable()) impl_->watcher.join();
}

// Can be called once per store; a second call throws. The callbacks run on the watcher thread, so
// state they share with request threads needs its own protection.
void PostgresStore::watchTokens(std::function<void(const std::string&)> deleted,
                                std::function<void()> missed) {
    if (impl_->watcher.joinable()) throw std::logic_error("tokens are watched already");
    impl_->watcher = std::thread([impl = impl_.get(), deleted = std::move(deleted),
                                  missed = std::move(missed)] { impl->watch(deleted, missed); });
}

void PostgresStore::read(const std::function<void(StoreTx&)>& body) {
    // Repeatable read gives all queries in the body one snapshot, so a list and its count agree
    // even while other servers write.
    impl_->transaction("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", false, body);
}

void PostgresStore::write(const std::function<void(StoreTx&)>& body) {
    // Uses the database's default isolation; conflicts are handled by the row locks, advisory
    // locks and conditional statements in PostgresTx.
    impl_->transaction("BEGIN", true, body);
}

int PostgresStore::schemaVersion() const {
    auto c = impl_->take();
    int version = readVersion(*c);
    impl_->giveBack(std::move(c));
    return version;
}

// Runs the text outside the retry loop. On an error the connection is closed and not pooled, and
// the same happens if the text leaves a transaction open.
void PostgresStore::execute(std::string_view sql) {
    auto c = impl_->take();
    c->exec(std::string(sql).c_str());
    impl_->giveBack(std::move(c));
}

}  // namespace server
