#pragma once
// Storage behind an interface: the rules and the web API speak to `Store` and `StoreTx` only,
// so that another database can take SQLite's place. A transaction is a callback: it sees a
// consistent snapshot, and a write transaction commits when the callback returns and rolls
// back when it throws. Writes to one account are serialised; reads run side by side. A store
// whose writes run side by side (PostgreSQL) may roll a write back for a conflict and run its
// callback again, so a callback sets what it hands out afresh each time and does nothing
// outside the transaction.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store_records.h"

namespace server {

// The operations inside one transaction. Reads are allowed in both kinds; the write methods
// throw std::logic_error in a read transaction.
class StoreTx {
public:
    virtual ~StoreTx() = default;

    // Accounts. createAccount returns nullopt when the name is taken (case-insensitive).
    virtual std::optional<int64_t> createAccount(const AccountRow& account) = 0;
    virtual std::optional<AccountRow> account(int64_t id) = 0;
    virtual std::optional<AccountRow> accountByName(std::string_view username) = 0;
    // Writes every field but id, username, password hash and creation time.
    virtual void updateAccount(const AccountRow& account) = 0;

    // Heroes owned, in no particular order.
    virtual std::vector<HeroLevelRow> heroLevels(int64_t playerId) = 0;
    virtual void setHeroLevel(int64_t playerId, std::string_view hero, int level) = 0;

    // Bearer tokens, kept only as hashes.
    virtual void addToken(std::string_view tokenHash, int64_t playerId, int64_t expiresAt) = 0;
    virtual std::optional<TokenRow> token(std::string_view tokenHash) = 0;
    virtual void deleteExpiredTokens(int64_t now) = 0;
    // A logout: the token is gone for every server of the store (see Store::watchTokens).
    virtual void deleteToken(std::string_view tokenHash) = 0;

    // Battles.
    // A battle is one row per player: an online battle has two rows under one id.
    virtual void addBattle(const BattleRow& battle) = 0;
    virtual std::optional<BattleRow> battle(std::string_view id, int64_t playerId) = 0;
    virtual void finishBattle(std::string_view id, int64_t playerId, int64_t endedAtMs,
                              int winStatus) = 0;
    // The player's most recently started battle of the kind that is still open.
    virtual std::optional<BattleRow> latestOpenBattle(int64_t playerId, BattleKind kind) = 0;
    // Closes, unpaid, every battle of the kind that the player left open.
    virtual void abandonOpenBattles(int64_t playerId, BattleKind kind, int64_t nowMs) = 0;
    // Every row of the kind still open on the node, oldest first.
    virtual std::vector<BattleRow> openBattlesOfNode(BattleKind kind, std::string_view node) = 0;
    // Every player's row of one battle.
    virtual std::vector<BattleRow> battleSides(std::string_view id) = 0;
    // Ends an open row without a result (kBattleAbandoned) and marks it to be told; false when
    // the row was not open (it ended meanwhile), and then nothing changes.
    virtual bool settleBattle(std::string_view id, int64_t playerId, int64_t endedAtMs) = 0;
    // The player's settled rows not told yet, oldest first; markTold clears one.
    virtual std::vector<BattleRow> battlesToTell(int64_t playerId) = 0;
    virtual void markTold(std::string_view id, int64_t playerId) = 0;
    // Keeps a result its player could not be sent, to be told at their next join.
    virtual void keepNotice(std::string_view id, int64_t playerId, std::string_view notice) = 0;

    // Rate-limited gifts (free boosters, free gold by video): one row per gift.
    virtual void addGrant(int64_t playerId, std::string_view kind, int64_t at) = 0;
    virtual int countGrants(int64_t playerId, std::string_view kind, int64_t since) = 0;

    // Ranking among the players who have played at least one match: by level, then
    // experience, then the older account first.
    virtual std::vector<AccountRow> leaders(int limit) = 0;
    // 1-based place in that order; -1 before the first match.
    virtual int rankOf(int64_t playerId) = 0;

    // Friendship is kept both ways, with the time it began. addFriends returns false when they
    // already were friends (and changes nothing then).
    virtual bool addFriends(int64_t a, int64_t b, int64_t atMs) = 0;
    // A page of the player's friends, the most recent friendship first (then the newer
    // account first): at most `limit`, after the first `offset`.
    virtual std::vector<AccountRow> friendsOf(int64_t playerId, int limit, int offset) = 0;
    virtual int countFriends(int64_t playerId) = 0;

    // Devices seen by the version check. Returns true the first time an id is noted.
    virtual bool noteDevice(std::string_view deviceId, int64_t now) = 0;

    // First answers to paying requests, one per player and Idempotency-Key.
    virtual std::optional<IdempotentReplyRow> idempotentReply(int64_t playerId,
                                                              std::string_view key) = 0;
    // False, writing nothing, when the player has a reply under that key already (another
    // copy of the request, on another server of the store, committed first).
    virtual bool addIdempotentReply(const IdempotentReplyRow& row) = 0;
    virtual void deleteIdempotentRepliesBefore(int64_t at) = 0;
};

class Store {
public:
    virtual ~Store() = default;
    virtual void read(const std::function<void(StoreTx&)>& body) = 0;
    virtual void write(const std::function<void(StoreTx&)>& body) = 0;

    // For a store that several servers share: `deleted` hears the hash of every token another
    // server deleted once that committed (within a second), and `missed` that some may have
    // gone unheard (the link to the database was lost), so that cached tokens are forgotten.
    // Called from a thread of the store's. A store of one process has nothing to tell.
    virtual void watchTokens(std::function<void(const std::string& tokenHash)> deleted,
                             std::function<void()> missed) {
        (void)deleted;
        (void)missed;
    }
};

}  // namespace server
