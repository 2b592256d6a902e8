/*
 * Adapts the account and player services to the storage interface of the game server. Calls are
 * passed on and the answers copied into the game's own types, so no state is kept here beyond
 * references to the two services, which must outlive this object. Finished battle frames make a
 * round trip: they are stored as hex text and decoded again when the account's notices are taken.
 */
#include "server/game/service_game_store.h"

#include "server/service/account_service.h"
#include "server/service/player_service.h"

namespace server::online {

ServiceGameStore::ServiceGameStore(AccountService& accounts, PlayerService& players)
    : accounts_(accounts), players_(players) {}

std::optional<std::int64_t> ServiceGameStore::accountForToken(std::string_view token) {
    return accounts_.authenticateToken(token);
}

namespace {

// A frame is bytes (msgpack); the store keeps text.
std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned matters: a signed byte from 0x80 up would shift to a negative index. Byte 0xAF
    // becomes "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Reverses toHex and accepts lowercase digits only. Odd length or a foreign character gives an
// empty string, the same as empty input, so a caller that must tell them apart has to look at the
// text too.
std::string fromHex(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    if (text.size() % 2 != 0) return out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        // For "af" this is 10 * 16 + 15 = 175, the byte 0xAF.
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Leaves the pull step at its default, since the player record is not asked for it; fighter()
// fills it in afterwards from the selected hero.
FighterProfile profileOf(std::int64_t accountId, const ::game::Player& p) {
    FighterProfile f;
    f.accountId = accountId;
    f.username = p.username;
    f.heroName = p.heroName;
    f.level = p.level;
    f.xp = p.xp;
    f.coin = p.coin;
    f.gem = p.gem;
    return f;
}
}  // namespace

std::optional<FighterProfile> ServiceGameStore::fighter(std::int64_t accountId) {
    auto selected = players_.selectedHero(accountId);
    if (!selected) return std::nullopt;
    FighterProfile f = profileOf(accountId, selected->player);
    f.pullStep = selected->pullStep;
    return f;
}

EntryCharge ServiceGameStore::chargeEntry(std::int64_t accountId, std::string_view battleId,
                                          const std::vector<int>& bought,
                                          const std::vector<int>& free, bool hardMode) {
    PlayerService::OnlineEntry e =
        players_.chargeOnlineEntry(accountId, battleId, bought, free, hardMode);
    // Filled by position, so the order must match the fields of EntryCharge.
    return EntryCharge{e.status, e.message, e.boosters};
}

// Hands all records of the battle over in one call, then builds the answers in the order of the
// records given. A null result means some account had no outcome; the service has already been
// called by then, so it does not show that nothing was stored.
std::optional<std::vector<RecordedResult>> ServiceGameStore::recordBattle(
    std::string_view battleId, const std::vector<BattleRecord>& records) {
    std::vector<PlayerService::OnlineResult> results;
    for (const BattleRecord& r : records) {
        PlayerService::OnlineResult o;
        o.playerId = r.accountId;
        o.winStatus = r.outcome;
        o.coin = r.earnedCoin;
        o.xp = r.earnedXp;
        o.secondsPlayed = r.secondsPlayed;
        results.push_back(o);
    }
    std::vector<PlayerService::OnlineOutcome> outcomes =
        players_.recordOnlineResults(battleId, results);
    std::vector<RecordedResult> out;
    for (const BattleRecord& r : records) {
        // Matched by account, so the service may return its outcomes in any order.
        auto it = std::find_if(outcomes.begin(), outcomes.end(),
                               [&](const auto& o) { return o.playerId == r.accountId; });
        if (it == outcomes.end()) return std::nullopt;
        RecordedResult result;
        result.level = it->player.level;
        result.xp = it->player.xp;
        result.coin = it->player.coin;
        result.gem = it->player.gem;
        result.newLevel = it->newLevel;
        result.newHeros = it->newHeros;
        out.push_back(std::move(result));
    }
    return out;
}

std::vector<SettledEntry> ServiceGameStore::settleLeftOpen() {
    std::vector<SettledEntry> out;
    // This server's own battles: those of its node.
    for (const auto& s : players_.settleOpenOnlineBattles(players_.node()))
        out.push_back({s.battleId, s.playerId, s.refund});
    return out;
}

// Does the same as settleLeftOpen, but for a node the caller names.
std::vector<SettledEntry> ServiceGameStore::settleNodeLeftOpen(std::string_view node) {
    std::vector<SettledEntry> out;
    for (const auto& s : players_.settleOpenOnlineBattles(node))
        out.push_back({s.battleId, s.playerId, s.refund});
    return out;
}

std::vector<CancelledBattle> ServiceGameStore::takeCancelled(std::int64_t accountId) {
    std::vector<CancelledBattle> out;
    for (auto& n : players_.takeBattleNotices(accountId)) {
        CancelledBattle c;
        c.battleId = n.battleId;
        // Empty for two reasons: no frame was kept, which reports a cancelled battle, or the text
        // did not decode. The check below separates them by the stored text.
        c.keptFrame = fromHex(n.notice);
        // A kept result that does not read is dropped, never told as a cancellation.
        if (!n.notice.empty() && c.keptFrame.empty()) continue;
        c.player = profileOf(accountId, n.player);
        c.rivalName = n.rivalName;
        c.rivalHero = n.rivalHero;
        c.rivalLevel = n.rivalLevel;
        c.refund = n.refund;
        out.push_back(std::move(c));
    }
    return out;
}

void ServiceGameStore::keepResult(std::int64_t accountId, std::string_view battleId,
                                  std::string_view frame) {
    // Encoded because the frame is binary and the notice is text; takeCancelled decodes it, so
    // both sides must change together.
    players_.keepResultNotice(accountId, battleId, toHex(frame));
}

}  // namespace server::online
