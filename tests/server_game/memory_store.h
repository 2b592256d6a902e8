/*
 * Stands in for the database behind GameStore: a token leads to an account id, the id to a
 * profile, and charges and results then change that same profile. One mutex guards the three
 * containers, and callers are handed copies, so a test can look while other threads write. An
 * account must be added before it is charged or paid, because those calls use at(), which throws
 * for an unknown id, while the two lookups return nothing instead.
 */
#pragma once
// A game store held in memory, for protocol tests that need no database: accounts by token,
// the entry charge (20 gold and 34 a bought booster, as the real rules) and every written
// result kept for the test to read.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "server/game/game_store.h"

namespace server::online::testing {

class MemoryStore : public GameStore {
public:
    // A store that answers reads late, as a busy database does.
    std::atomic<int> readDelayMs{0};

    void add(std::string token, FighterProfile profile) {
        std::lock_guard lock(mutex_);
        tokens_[std::move(token)] = profile.accountId;
        profiles_[profile.accountId] = std::move(profile);
    }

    FighterProfile profile(std::int64_t account) {
        std::lock_guard lock(mutex_);
        return profiles_.at(account);
    }

    std::vector<BattleRecord> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

    std::optional<std::int64_t> accountForToken(std::string_view token) override {
        // The delay comes before the lock, so a slow read holds up neither other reads nor a
        // write.
        std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs.load()));
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(std::string(token));
        if (it == tokens_.end()) return std::nullopt;
        return it->second;
    }

    std::optional<FighterProfile> fighter(std::int64_t account) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs.load()));
        std::lock_guard lock(mutex_);
        auto it = profiles_.find(account);
        if (it == profiles_.end()) return std::nullopt;
        return it->second;
    }

    EntryCharge chargeEntry(std::int64_t account, std::string_view, const std::vector<int>& bought,
                            const std::vector<int>& free, bool) override {
        std::lock_guard lock(mutex_);
        FighterProfile& p = profiles_.at(account);
        // Two bought boosters make 20 + 68 = 88. Free ones add nothing to the price, and a refusal
        // leaves the gold untouched.
        const int price = 20 + 34 * static_cast<int>(bought.size());
        if (p.coin < price) return {403, "Not enough gold for this match", {}};
        p.coin -= price;
        std::vector<int> boosters = bought;
        boosters.insert(boosters.end(), free.begin(), free.end());
        return {200, "", boosters};
    }

    std::optional<std::vector<RecordedResult>> recordBattle(
        std::string_view, const std::vector<BattleRecord>& records) override {
        std::lock_guard lock(mutex_);
        std::vector<RecordedResult> out;
        for (const BattleRecord& r : records) {
            FighterProfile& p = profiles_.at(r.accountId);
            p.xp += r.earnedXp;
            // A negative earnedCoin can take the gold down to 0 but not below.
            p.coin = std::max<std::int64_t>(0, p.coin + r.earnedCoin);
            RecordedResult result;
            // One result can fill several levels: 130 experience at level 1 pays 40, then 80, and
            // leaves 10 at level 3. newLevel keeps the last level reached, and its default if none
            // was filled.
            while (p.xp >= p.level * 40) {
                p.xp -= p.level * 40;
                ++p.level;
                result.newLevel = p.level;
            }
            result.level = p.level;
            result.xp = p.xp;
            result.coin = p.coin;
            result.gem = p.gem;
            out.push_back(result);
            records_.push_back(r);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::int64_t> tokens_;
    std::map<std::int64_t, FighterProfile> profiles_;
    std::vector<BattleRecord> records_;
};

}  // namespace server::online::testing
