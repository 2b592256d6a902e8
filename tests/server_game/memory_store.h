#pragma once
// A game store held in memory, for protocol tests that need no database: accounts by token and
// every written result kept for the test to read.

#include <map>
#include <mutex>

#include "server/game/game_store.h"

namespace server::game::testing {

class MemoryStore : public GameStore {
public:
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
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(std::string(token));
        if (it == tokens_.end()) return std::nullopt;
        return it->second;
    }

    std::optional<FighterProfile> fighter(std::int64_t account) override {
        std::lock_guard lock(mutex_);
        auto it = profiles_.find(account);
        if (it == profiles_.end()) return std::nullopt;
        return it->second;
    }

    std::optional<std::vector<RecordedResult>> recordBattle(
        const std::vector<BattleRecord>& records) override {
        std::lock_guard lock(mutex_);
        std::vector<RecordedResult> out;
        for (const BattleRecord& r : records) {
            FighterProfile& p = profiles_.at(r.accountId);
            p.xp += r.earnedXp;
            p.coin = std::max(0, p.coin + r.coinDelta);
            RecordedResult result;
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

}  // namespace server::game::testing
