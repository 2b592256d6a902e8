#pragma once
// The store on a PostgreSQL database that several servers share. Each transaction takes a
// connection from a pool; reads see one snapshot (REPEATABLE READ, read only), writes run
// side by side and lock the account rows they read, so that one player's changes queue behind
// each other on every server as the SQLite store's single writer queues them in one process.
// A write that PostgreSQL aborts for a deadlock or a serialisation conflict, or that lost its
// connection before it committed, runs its callback again on a fresh connection (see Store).
// The schema is created on first open and brought forward by numbered migrations, one server
// at a time.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/store/store.h"

namespace server {

struct PostgresStoreImpl;

class PostgresStore final : public Store {
public:
    // `conninfo`: a postgresql:// address or libpq keywords. Throws StoreUnavailable when the
    // database cannot be reached, std::runtime_error when its schema is newer than this program
    // knows.
    explicit PostgresStore(const std::string& conninfo);
    ~PostgresStore() override;

    void read(const std::function<void(StoreTx&)>& body) override;
    void write(const std::function<void(StoreTx&)>& body) override;

    // LISTEN on a connection of its own, from a thread of its own; after a lost link it
    // connects again (every second while the database is away) and tells `missed`.
    void watchTokens(std::function<void(const std::string& tokenHash)> deleted,
                     std::function<void()> missed) override;

    int schemaVersion() const;

    // Runs one statement outside the store's transactions (tests and tools: set-ups the
    // interface has no call for).
    void execute(std::string_view sql);

private:
    std::unique_ptr<PostgresStoreImpl> impl_;
};

// True for the addresses that name a PostgreSQL database rather than an SQLite file.
bool isPostgresAddress(std::string_view store);
// The address with any password in it masked, for the log.
std::string withoutPassword(std::string_view address);

}  // namespace server
