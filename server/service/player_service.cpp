/*
 * Turns stored accounts into the player records that replies carry, and answers profile reads and
 * the version check. A profile read finds the account and builds the record through toPlayer in
 * one read transaction, so the account and its hero levels belong together. The version check
 * works from the options and the request, and touches the store only to note a device.
 */
#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/service/player_changes.h"
#include "server/store/store.h"

namespace server {

using namespace player_changes;

int compareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& v) {
        long long n = 0;
        size_t i = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
            // The cap keeps a long run of digits from overflowing; two parts above 1000000000
            // therefore compare as equal.
            n = std::min(n * 10 + (v[i] - '0'), 1000000000LL);
            ++i;
        }
        // Whatever stands between the digits and the next dot is ignored, so "2-beta.1" reads as 2
        // and then 1. With no dot left the view becomes empty, which lets the loop below end.
        size_t dot = v.find('.', i);
        v = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
        return n;
    };
    // For "1.10.0" against "1.9.2", 1 equals 1, then 10 beats 9 and the answer is 1. A side that
    // has run out yields 0, so "1.2" equals "1.2.0".
    while (!a.empty() || !b.empty()) {
        long long x = next(a);
        long long y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The store is kept by reference and must outlive the service.
PlayerService::PlayerService(Store& store, Clock clock, Options options)
    : store_(store), clock_(std::move(clock)), options_(std::move(options)) {}

game::Player PlayerService::toPlayer(StoreTx& tx, const AccountRow& a) {
    // Every profile read comes here: the few rows are searched as they are, without a map.
    const std::vector<HeroLevelRow> owned = tx.heroLevels(a.id);
    game::Player p;
    p.username = a.username;
    p.level = a.level;
    p.xp = a.xp;
    p.rank = 0;
    p.heroName = a.heroName;
    p.coin = a.coin;
    p.gem = a.gem;
    p.totalVictory = a.totalVictory;
    p.totalDefeat = a.totalDefeat;
    p.totalDraw = a.totalDraw;
    p.timePlayed = hoursPlayed(a.secondsPlayed);
    float power = 0;
    // Walking the rules table, not the rows, gives the unlocked heroes its order and passes over
    // rows for heroes it does not list.
    for (const auto& def : rules::heroes()) {
        auto it = std::find_if(owned.begin(), owned.end(),
                               [&](const HeroLevelRow& row) { return row.hero == def.key; });
        if (it == owned.end()) continue;
        p.unlockedHeros.emplace_back(def.key);
        power += rules::heroStrength(def, it->level);
        if (def.key == a.heroName) p.heroLevel = it->level;
    }
    p.unlockedHerosCount = static_cast<int32_t>(p.unlockedHeros.size());
    // Rounded once, after summing: strengths of 10.4 and 10.4 give 21, not 20.
    p.power = static_cast<int32_t>(std::lround(power));
    return p;
}

game::ProfileResponse PlayerService::profile(int64_t playerId) {
    game::ProfileResponse r;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) {
            r = refusal<game::ProfileResponse>(401, kLoggedOut);
            return;
        }
        r.status = 200;
        r.player = toPlayer(tx, *a);
    });
    return r;
}

// An unknown name is 404, while profile answers 401 because there the caller's own account is
// missing.
game::ProfileResponse PlayerService::profileByName(std::string_view username) {
    game::ProfileResponse r;
    store_.read([&](StoreTx& tx) {
        auto a = tx.accountByName(username);
        if (!a) {
            r = refusal<game::ProfileResponse>(404, "No player with this name");
            return;
        }
        r.status = 200;
        r.player = toPlayer(tx, *a);
    });
    return r;
}

game::VersionCheckResponse PlayerService::versionCheck(const game::VersionCheckBody& body) {
    if (body.deviceId.size() > static_cast<size_t>(rules::kMaxDeviceId)) {
        return refusal<game::VersionCheckResponse>(400, "Device id is too long");
    }
    game::VersionCheckResponse r;
    r.status = 200;
    r.haveUpdate =
        !options_.minVersion.empty() && compareVersions(body.version, options_.minVersion) < 0;
    r.haveMaintenance = options_.maintenance;
    // A device counts as seen only once it may play: a player sent off to update or to wait
    // still gets the first-run welcome afterwards.
    if (!r.haveUpdate && !r.haveMaintenance && !body.deviceId.empty()) {
        int64_t now = nowMs() / 1000;
        store_.write([&](StoreTx& tx) { r.isFirstTime = tx.noteDevice(body.deviceId, now); });
    }
    return r;
}

}  // namespace server
