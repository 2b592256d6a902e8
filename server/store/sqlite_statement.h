#pragma once
// The SQLite store's statement helpers: a prepared statement on SQLite's own calls, and one
// connection with its statements kept for reuse. Only sqlite_store.cpp includes this.

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server::sqlite {

// A prepared statement on SQLite's own calls, with the few operations the store uses. The
// library's wrapper copies a shared pointer to the statement for every column read, and an
// account row has seventeen. Errors throw SQLite::Exception like the wrapper's.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, int value) { check(sqlite3_bind_int(stmt_, index, value)); }
    void bind(int index, int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bind(int index, double value) { check(sqlite3_bind_double(stmt_, index, value)); }
    void bind(int index, std::string_view text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    }

    // One step of a statement that returns no rows; the rows it changed.
    int exec() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) throw SQLite::Exception("a statement run for no rows gave one", rc);
        if (rc != SQLITE_DONE) throw SQLite::Exception(db_, rc);
        return sqlite3_changes(db_);
    }
    // The next row: true while there is one.
    bool executeStep() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw SQLite::Exception(db_, rc);
        return false;
    }
    // Ready to run again with new values; never throws (an earlier step's error was thrown
    // then).
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    int64_t int64At(int column) const { return sqlite3_column_int64(stmt_, column); }
    int intAt(int column) const { return sqlite3_column_int(stmt_, column); }
    double doubleAt(int column) const { return sqlite3_column_double(stmt_, column); }
    bool nullAt(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string textAt(int column) const {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw SQLite::Exception(db_, rc);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One SQLite connection with its prepared statements kept for reuse: preparing is a large
// part of the cost of a short query. A connection is only ever used by one thread at a time
// (the writer under its mutex, readers taken from the pool), so SQLite's own locking around
// every call is dropped.
//
// The file is this process's alone while it is open ("unix-excl": one lock on the file,
// taken by the first connection and held until the last closes, and the WAL index in memory
// instead of the -shm file). Otherwise every read transaction takes and drops file locks on
// the -shm file, system calls that queue the connection threads on one kernel lock: the
// profile read got 40 % faster without them. The connections of this process still see each
// other's commits as usual. Readers are opened read-write, since a read-only one would take
// file locks of its own again, and are kept from writing by query_only.
class Connection {
public:
    enum class Kind { writer, reader };

    Connection(const std::string& path, Kind kind, bool create = false)
        : db_(path.c_str(),
              SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX,
              5000, "unix-excl") {
        if (kind == Kind::reader) db_.exec("PRAGMA query_only = 1");
    }

    Statement& prepare(const char* sql) {
        auto& slot = statements_[sql];
        if (!slot) {
            slot = std::make_unique<Statement>(db_.getHandle(), sql);
        } else {
            slot->reset();
        }
        used_.push_back(slot.get());
        return *slot;
    }

    // Statements left mid-way hold read locks; release those of this transaction before it
    // ends (the others were reset when theirs ended).
    void resetAll() {
        for (Statement* statement : used_)
            statement->reset();
        used_.clear();
    }

    SQLite::Database& db() { return db_; }

private:
    SQLite::Database db_;
    // Keyed by the text's address: every query is a string literal in sqlite_store.cpp.
    std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
    std::vector<Statement*> used_;
};

}  // namespace server::sqlite
