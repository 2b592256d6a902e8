#pragma once
// The store on one SQLite file in WAL mode, held by this process alone while it is open: one
// connection for writes, taken under a lock so writes are serialised, and a pool of reading
// connections so reads run side by side.
// The schema is created on first open and brought forward by numbered migrations.

#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

struct SqliteStoreImpl;

class SqliteStore final : public Store {
public:
    // Creates the file and its folder when missing; throws std::runtime_error when the file
    // cannot be opened (another process holds it, for one) or is newer than this program knows.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    void read(const std::function<void(StoreTx&)>& body) override;
    void write(const std::function<void(StoreTx&)>& body) override;

    // The schema version the file is at after opening.
    int schemaVersion() const;

private:
    std::unique_ptr<SqliteStoreImpl> impl_;
};

}  // namespace server
