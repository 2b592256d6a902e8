#include "server/store/migrations.h"

namespace server {

const std::vector<const char*>& schemaMigrations() {
    static const std::vector<const char*> steps = {
        // 1: accounts, heroes, tokens, battles, gifts, friends, devices.
        R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL COLLATE NOCASE UNIQUE,
    password_hash TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    device_id TEXT NOT NULL DEFAULT '',
    level INTEGER NOT NULL,
    xp INTEGER NOT NULL,
    coin INTEGER NOT NULL,
    gem INTEGER NOT NULL,
    hero_name TEXT NOT NULL,
    total_victory INTEGER NOT NULL DEFAULT 0,
    total_defeat INTEGER NOT NULL DEFAULT 0,
    total_draw INTEGER NOT NULL DEFAULT 0,
    seconds_played REAL NOT NULL DEFAULT 0,
    tutorial_upgrade_used INTEGER NOT NULL DEFAULT 0,
    free_gold_taken_at INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX accounts_ranking ON accounts (level DESC, xp DESC, id)
    WHERE total_victory + total_defeat + total_draw > 0;
CREATE TABLE hero_levels (
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    hero TEXT NOT NULL,
    level INTEGER NOT NULL,
    PRIMARY KEY (player_id, hero)
) WITHOUT ROWID;
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX tokens_expiry ON tokens (expires_at);
CREATE TABLE battles (
    id TEXT NOT NULL,
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    kind INTEGER NOT NULL,
    hard_mode INTEGER NOT NULL,
    boosters TEXT NOT NULL,
    started_at_ms INTEGER NOT NULL,
    ended_at_ms INTEGER,
    win_status INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (id, player_id)
) WITHOUT ROWID;
CREATE INDEX battles_open ON battles (player_id, kind) WHERE ended_at_ms IS NULL;
CREATE TABLE grants (
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    kind TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX grants_by_player ON grants (player_id, kind, at);
CREATE TABLE friends (
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    friend_id INTEGER NOT NULL REFERENCES accounts (id),
    PRIMARY KEY (player_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE devices (
    id TEXT PRIMARY KEY,
    first_seen INTEGER NOT NULL
) WITHOUT ROWID;
)sql",
        // 2: first answers to paying requests, for repeats of their Idempotency-Key.
        R"sql(
CREATE TABLE idempotent_replies (
    player_id INTEGER NOT NULL REFERENCES accounts (id),
    key TEXT NOT NULL,
    route TEXT NOT NULL,
    request_body TEXT NOT NULL,
    reply TEXT NOT NULL,
    api_status INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, key)
) WITHOUT ROWID;
CREATE INDEX idempotent_replies_age ON idempotent_replies (created_at);
)sql",
        // 3: what an online battle's entry cost, the node that runs it, and a settlement after
        // a restart that its player is still to be told.
        R"sql(
ALTER TABLE battles ADD COLUMN paid_coin INTEGER NOT NULL DEFAULT -1;
ALTER TABLE battles ADD COLUMN node TEXT NOT NULL DEFAULT '';
ALTER TABLE battles ADD COLUMN to_tell INTEGER NOT NULL DEFAULT 0;
CREATE INDEX battles_open_by_node ON battles (node, kind) WHERE ended_at_ms IS NULL;
CREATE INDEX battles_to_tell ON battles (player_id) WHERE to_tell = 1;
)sql",
        // 4: when a friendship began, for a friends list read the most recent first, a page at
        // a time (friendships from before it count as the oldest).
        R"sql(
ALTER TABLE friends ADD COLUMN since INTEGER NOT NULL DEFAULT 0;
CREATE INDEX friends_recent ON friends (player_id, since DESC, friend_id DESC);
)sql",
        // 5: a result kept for a player who was away when their battle ended.
        R"sql(
ALTER TABLE battles ADD COLUMN notice TEXT NOT NULL DEFAULT '';
)sql",
    };
    return steps;
}

}  // namespace server
