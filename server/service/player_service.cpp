/*
 * Answers the game's player calls: profiles, heroes, the shop, bot matches, online entry and
 * results, ranking, friends and version checks. The work happens inside one store transaction per
 * call, and refusals travel as a status in the reply, not as exceptions. Edits go to an in-memory
 * AccountRow, which counts only after updateAccount, while hero levels, grants and battles are
 * written through the transaction directly. Simple edits share changePlayer; matches share
 * takeBoosters at the start and pay at the end, with the battle row linking the two.
 */
#include "server/service/player_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/state/records/hero_keys.h"
#include "server/rules/game_rules.h"
#include "server/service/credentials.h"
#include "server/store/store.h"

namespace server {
namespace {

constexpr int64_t kHourMs = 3600LL * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr std::string_view kFreeBoosterGrant = "free-booster";
constexpr std::string_view kAdGoldGrant = "ad-gold";
constexpr const char* kLoggedOut = "Please log in again";
// Long enough for the client's retries of a start, too short to replay a match in.
constexpr int64_t kRepeatedStartMs = 20 * 1000;

template <class R>
R refusal(int status, std::string message) {
    R r{};
    r.status = status;
    r.message = std::move(message);
    return r;
}

// Hero key to upgrade level for the heroes the player has. Owning a hero means having a row here,
// so callers test ownership by presence, not by level.
std::map<std::string, int> ownedLevels(StoreTx& tx, int64_t playerId) {
    std::map<std::string, int> owned;
    for (auto& row : tx.heroLevels(playerId))
        owned[row.hero] = row.level;
    return owned;
}

struct Refusal {
    int status;
    std::string message;
};
using Outcome = std::optional<Refusal>;  // nothing: go ahead

// One change to a player's row in one write transaction: `change` edits the row (and whatever
// else it writes) or refuses; the changed row is stored and answered with the new profile.
template <class Change>
game::GeneralResponseWithPlayer changePlayer(Store& store, int64_t playerId, std::string message,
                                             Change change) {
    using R = game::GeneralResponseWithPlayer;
    R r;
    store.write([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<R>(401, kLoggedOut));
        // A refusal leaves by a plain return, so nothing here undoes writes already made through
        // tx. A change must therefore finish its checks before its first write; edits to the row
        // alone are simply dropped, since updateAccount is skipped.
        if (Outcome refused = change(tx, *a))
            return void(r = refusal<R>(refused->status, refused->message));
        tx.updateAccount(*a);
        r.status = 200;
        r.message = std::move(message);
        r.player = PlayerService::toPlayer(tx, *a);
    });
    return r;
}

game::Hero toHero(const rules::HeroDef& def, int playerLevel) {
    game::Hero h;
    h.id = rules::heroId(def);
    h.name = std::string(def.key);
    h.type = def.type;
    h.icon = std::string(def.key);
    h.strength = def.strength;
    h.costAmount = def.costAmount;
    h.costType = 0;  // gold
    h.levelRequired = def.levelRequired;
    h.maxUpgrade = def.maxUpgrade;
    h.upgradeStrength = def.upgradeStrength;
    h.playerLevel = playerLevel;
    return h;
}

// A hundredth of an hour is 36 seconds, so rounding seconds / 36 and dividing by 100 gives the
// decimals: 5400 s becomes 150 and then 1.5, and 100 s becomes 3 and then 0.03.
float hoursPlayed(double seconds) {
    return static_cast<float>(std::round(seconds / 36.0) / 100.0);  // hours, two decimals
}

// Validates booster ids: each 0..3, none twice across both lists.
std::optional<std::string> boosterProblem(const std::vector<int>& bought,
                                          const std::vector<int>& free) {
    // One flag per id, shared by both lists, so bought {1} with free {1} is refused just as {1, 1}
    // is. The range check must come first because the id indexes this array.
    bool seen[rules::kBoosterCount] = {};
    for (const auto* list : {&bought, &free}) {
        for (int id : *list) {
            if (id < 0 || id >= rules::kBoosterCount) return "Unknown booster";
            if (seen[id]) return "Each booster can be used once per match";
            seen[id] = true;
        }
    }
    return std::nullopt;
}

// Charges bought boosters and grants as many free ones as the hourly limit allows; returns the
// boosters the match gets, or nothing when the gold does not reach.
std::optional<std::vector<int>> takeBoosters(StoreTx& tx, AccountRow& a,
                                             const std::vector<int>& bought,
                                             const std::vector<int>& free, int entryFee,
                                             int64_t nowMs) {
    // With the online fee of 20 and two bought boosters this is 20 + 34 * 2 = 88. A player with 87
    // gold gets nothing and the row stays untouched; 88 leaves zero. Free boosters add nothing to
    // the price.
    int price = entryFee + rules::kBoosterPrice * static_cast<int>(bought.size());
    if (a.coin < price) return std::nullopt;
    a.coin -= price;
    std::vector<int> granted = bought;
    // The limit slides: grants of the last 60 minutes count, not those of the clock hour. With 3
    // counted, the first of two requested free boosters is granted and the second is dropped, yet
    // the match still starts.
    int freeLeft =
        rules::kFreeBoostersPerHour - tx.countGrants(a.id, kFreeBoosterGrant, nowMs - kHourMs);
    for (int id : free) {
        if (freeLeft <= 0) {
            spdlog::info("free booster {} of player {} over the hourly limit", id, a.id);
            continue;
        }
        tx.addGrant(a.id, kFreeBoosterGrant, nowMs);
        granted.push_back(id);
        --freeLeft;
    }
    return granted;
}

struct Payout {
    int newLevel = -1;
    std::vector<std::string> newHeros;
};

// Adds a match result to an account: totals, experience (with level-ups), gold, play time.
Payout pay(AccountRow& a, int winStatus, int coin, int xp, int gem, double seconds) {
    if (winStatus > 0) {
        ++a.totalVictory;
    } else if (winStatus < 0) {
        ++a.totalDefeat;
    } else {
        ++a.totalDraw;
    }
    // Kept before the row is overwritten: the unlocks are those between the old and the new level,
    // and one match may raise it by more than one.
    int oldLevel = a.level;
    rules::LevelUp up = rules::addExperience(a.level, a.xp, xp);
    a.level = up.level;
    a.xp = up.xp;
    // A negative amount takes gold away, but not below zero: 10 gold with -30 ends at 0, not -20.
    // Gems follow the same rule.
    a.coin = std::max(0, a.coin + coin);
    a.gem = std::max(0, a.gem + gem);
    // The clamp drops negative lengths and counts 120 s at most, so a bot battle reported after 10
    // minutes adds 120 and not 600.
    a.secondsPlayed += std::clamp(seconds, 0.0, double(rules::kMaxCountedMatchSeconds));
    Payout p;
    if (a.level > oldLevel) {
        p.newLevel = a.level;
        p.newHeros = rules::heroesUnlockedBetween(oldLevel, a.level);
    }
    return p;
}

// freeGoldTakenAt is in seconds while nowMs is in milliseconds, and 0 means never taken. Gold
// taken at second 1000 is ready again from second 15400 on, that second included. The shop method
// repeats this sum for its countdown, so change both together.
bool freeGoldReady(const AccountRow& a, int64_t nowMs) {
    return a.freeGoldTakenAt == 0 ||
           nowMs / 1000 >= a.freeGoldTakenAt + rules::kFreeGoldHours * 3600LL;
}

}  // namespace

// Compares dot-separated numbers from left to right and returns -1, 0 or 1. "1.10" is newer than
// "1.9" because 10 > 9 as numbers. A version that runs out reads as 0 from there on, so "1.2"
// equals "1.2.0" and an empty text equals "0".
int compareVersions(std::string_view a, std::string_view b) {
    // Takes the leading digits of v as a number and moves v past the next dot. Anything between
    // the digits and the dot is skipped, so "2b.1" gives 2 and leaves "1"; a part without leading
    // digits gives 0.
    auto next = [](std::string_view& v) {
        long long n = 0;
        size_t i = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
            // Capped at each digit, so a very long run of digits cannot overflow; two numbers
            // above the cap compare as equal.
            n = std::min(n * 10 + (v[i] - '0'), 1000000000LL);
            ++i;
        }
        size_t dot = v.find('.', i);
        v = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
        return n;
    };
    while (!a.empty() || !b.empty()) {
        long long x = next(a);
        long long y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

PlayerService::PlayerService(Store& store, Clock clock, Options options)
    : store_(store), clock_(std::move(clock)), options_(std::move(options)) {}

// Builds the profile from the given row and from hero levels read through tx. The row may hold
// edits not yet stored, so it must already be in its final state, and a hero level changed in the
// same transaction has to be written before this call.
game::Player PlayerService::toPlayer(StoreTx& tx, const AccountRow& a) {
    // Every profile read comes here: the few rows are searched as they are, without a map.
    const std::vector<HeroLevelRow> owned = tx.heroLevels(a.id);
    game::Player p;
    p.username = a.username;
    p.level = a.level;
    p.xp = a.xp;
    // No place is known here; ranking fills it in for its list.
    p.rank = 0;
    p.heroName = a.heroName;
    p.coin = a.coin;
    p.gem = a.gem;
    p.totalVictory = a.totalVictory;
    p.totalDefeat = a.totalDefeat;
    p.totalDraw = a.totalDraw;
    p.timePlayed = hoursPlayed(a.secondsPlayed);
    float power = 0;
    // Goes through the rule table and not the owned rows, which fixes the order of unlockedHeros
    // and skips rows whose key the table does not have. heroLevel is set only if the selected hero
    // is among the owned ones.
    for (const auto& def : rules::heroes()) {
        auto it = std::find_if(owned.begin(), owned.end(),
                               [&](const HeroLevelRow& row) { return row.hero == def.key; });
        if (it == owned.end()) continue;
        p.unlockedHeros.emplace_back(def.key);
        power += rules::heroStrength(def, it->level);
        if (def.key == a.heroName) p.heroLevel = it->level;
    }
    p.unlockedHerosCount = static_cast<int32_t>(p.unlockedHeros.size());
    // Rounded once after the sum, since rounding each strength would add up errors: 1.4 + 1.4
    // gives 3, not 2.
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

game::HeroResponse PlayerService::heroes(int64_t playerId) {
    game::HeroResponse r;
    store_.read([&](StoreTx& tx) {
        if (!tx.account(playerId)) {
            r = refusal<game::HeroResponse>(401, kLoggedOut);
            return;
        }
        auto owned = ownedLevels(tx, playerId);
        r.status = 200;
        for (const auto& def : rules::heroes()) {
            auto it = owned.find(std::string(def.key));
            // An unowned hero is listed at upgrade level 1, the level it has when bought, so
            // playerLevel alone does not show ownership.
            r.heros.push_back(toHero(def, it == owned.end() ? 1 : it->second));
        }
    });
    return r;
}

game::GeneralResponseWithPlayer PlayerService::selectHero(int64_t playerId,
                                                          const game::SelectHero& body) {
    // The hero is resolved against the rule table first, so an unknown id is refused without
    // opening a write transaction. buyHero and upgradeHero do the same.
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    return changePlayer(store_, playerId, game::heroDisplayName(def->key) + " selected",
                        [&](StoreTx& tx, AccountRow& a) -> Outcome {
                            if (!ownedLevels(tx, a.id).count(std::string(def->key))) {
                                return Refusal{403, "You do not own this hero yet"};
                            }
                            a.heroName = std::string(def->key);
                            return std::nullopt;
                        });
}

game::GeneralResponseWithPlayer PlayerService::buyHero(int64_t playerId,
                                                       const game::SelectHero& body) {
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    return changePlayer(
        store_, playerId, game::heroDisplayName(def->key) + " joined your team",
        [&](StoreTx& tx, AccountRow& a) -> Outcome {
            // Ownership is tested before level and gold, so a repeated purchase answers 409 and
            // cannot charge twice, whatever gold is left.
            if (ownedLevels(tx, a.id).count(std::string(def->key))) {
                return Refusal{409, "You already own this hero"};
            }
            if (a.level < def->levelRequired) {
                return Refusal{
                    403, "Reach level " + std::to_string(def->levelRequired) + " to buy this hero"};
            }
            if (a.coin < def->costAmount) return Refusal{403, "Not enough gold"};
            a.coin -= def->costAmount;
            tx.setHeroLevel(a.id, def->key, 1);
            return std::nullopt;
        });
}

game::GeneralResponseWithPlayer PlayerService::upgradeHero(int64_t playerId,
                                                           const game::UpgradeHero& body) {
    const rules::HeroDef* def = rules::findHeroById(body.heroId);
    if (!def) return refusal<game::GeneralResponseWithPlayer>(404, "Unknown hero");
    bool replayedTutorial = false;
    auto reply =
        changePlayer(store_, playerId, game::heroDisplayName(def->key) + " upgraded",
                     [&](StoreTx& tx, AccountRow& a) -> Outcome {
                         auto owned = ownedLevels(tx, a.id);
                         auto it = owned.find(std::string(def->key));
                         if (it == owned.end()) return Refusal{403, "You do not own this hero yet"};
                         // A tutorial replayed on the same account (its start-up begins it
                         // again while the profile looks new) must be able to finish: its
                         // upgrade is answered as done and changes nothing.
                         if (!body.testMode && a.tutorialUpgradeUsed) {
                             // Returning nothing counts as success, so changePlayer stores the
                             // unchanged row and answers 200 with the profile; the message is
                             // replaced afterwards. This comes before the full-upgrade test, so a
                             // replay also succeeds for a hero at its maximum.
                             replayedTutorial = true;
                             return std::nullopt;
                         }
                         int level = it->second;
                         if (level >= def->maxUpgrade)
                             return Refusal{409, "This hero is fully upgraded"};
                         // The tutorial's upgrade (testMode false) is a gift, once per account.
                         if (!body.testMode) {
                             // Marked in the row that changePlayer stores along with the raised
                             // level, so the gift is used up by the upgrade itself. The level
                             // requirement and the price are both passed over.
                             a.tutorialUpgradeUsed = true;
                         } else {
                             // Going from upgrade level 1 to 2 needs player level 3, and from 2 to
                             // 3 needs level 5.
                             int needed = rules::upgradeLevelNeeded(level);
                             if (a.level < needed) {
                                 return Refusal{403, "Reach level " + std::to_string(needed) +
                                                         " to upgrade this hero"};
                             }
                             int price = rules::upgradePrice(def->type, level);
                             if (a.coin < price) return Refusal{403, "Not enough gold"};
                             a.coin -= price;
                         }
                         tx.setHeroLevel(a.id, def->key, level + 1);
                         return std::nullopt;
                     });
    if (replayedTutorial && reply.ok()) reply.message = "The tutorial upgrade was already used";
    return reply;
}

game::ShopResponse PlayerService::shop(int64_t playerId) {
    game::ShopResponse r;
    int64_t now = nowMs();
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<game::ShopResponse>(401, kLoggedOut));
        auto owned = ownedLevels(tx, playerId);
        r.status = 200;

        game::SpecialItem special;
        special.id = std::string(rules::kSpecialOfferId);
        special.type = 0;
        special.value = std::string(rules::kSpecialOfferHero);
        special.extraItems.push_back({std::string(rules::kSpecialOfferId) + "-gems", 1,
                                      std::to_string(rules::kSpecialOfferGems)});
        special.cost = rules::kSpecialOfferCost;
        // countDownTimestamp holds the seconds left, not a date, and the other three fields split
        // the same value: 200000 s gives 2 days, 7 hours and 33 minutes, with the last 20 s left
        // out of the split.
        int left = rules::specialOfferSecondsLeft(now / 1000);
        special.countDownTimestamp = left;
        special.countDownDay = left / 86400;
        special.countDownHour = left % 86400 / 3600;
        special.countDownMinute = left % 3600 / 60;
        special.isAvailable = !owned.count(std::string(rules::kSpecialOfferHero));
        r.specialItems.push_back(special);

        for (const auto& offer : rules::gemOffers()) {
            r.gems.push_back({std::string(offer.id), offer.amount, offer.cost, true});
        }
        for (const auto& offer : rules::goldOffers()) {
            game::GoldItem item{std::string(offer.id), offer.amount,
                                static_cast<float>(offer.gemPrice), true, -1};
            if (offer.id == rules::kFreeGoldId && !freeGoldReady(*a, now)) {
                item.isAvailable = false;
                int64_t readyAt = a->freeGoldTakenAt + rules::kFreeGoldHours * 3600LL;
                // Gold taken at second 1000 and asked about at 5000 gives 15400 - 5000 = 10400.
                // The floor of 1 keeps an item marked unavailable from showing no time left.
                item.expireTime = static_cast<int32_t>(std::max<int64_t>(1, readyAt - now / 1000));
            }
            r.golds.push_back(item);
        }
        for (const auto& def : rules::heroes()) {
            auto it = owned.find(std::string(def.key));
            if (def.gemPrice > 0) {
                // The ids made here are taken apart again in buyShopItem: "shop-" plus the hero's
                // id, and "max-" plus its key. Changing a prefix means changing the test and the
                // cut length there.
                r.heros.push_back({"shop-" + rules::heroId(def), std::string(def.key),
                                   static_cast<float>(def.gemPrice), it == owned.end()});
            }
            r.maxHeros.push_back({"max-" + std::string(def.key), std::string(def.key),
                                  static_cast<float>(def.maxUpgradeGemPrice),
                                  it != owned.end() && it->second < def.maxUpgrade});
        }
        for (const auto& offer : rules::packOffers()) {
            r.packs.push_back({std::string(offer.id), std::string(offer.name), offer.cost, true});
        }
    });
    return r;
}

game::GeneralResponseWithPlayer PlayerService::buyShopItem(int64_t playerId,
                                                           const game::BuyShopItem& body) {
    using R = game::GeneralResponseWithPlayer;
    const std::string& id = body.shopItemId;
    // The item is found before the transaction: a gold offer by its whole id, a hero by what
    // follows its prefix. If none of the three pointers ends up set, the call is refused early,
    // which is why the last branch of the change may use maxHero without a test.
    const rules::GoldOffer* gold = nullptr;
    for (const auto& offer : rules::goldOffers()) {
        if (offer.id == id) gold = &offer;
    }
    const rules::HeroDef* hero = nullptr;
    const rules::HeroDef* maxHero = nullptr;
    if (id.rfind("shop-", 0) == 0) hero = rules::findHeroById(std::string_view(id).substr(5));
    if (id.rfind("max-", 0) == 0) maxHero = rules::findHero(std::string_view(id).substr(4));
    if (hero && hero->gemPrice == 0) hero = nullptr;
    // These are sold for money, so they get a 403 that says where to buy them, in place of the 404
    // for an unknown id.
    bool storeOnly =
        id.rfind("gem-", 0) == 0 || id.rfind("pack-", 0) == 0 || id == rules::kSpecialOfferId;
    if (!gold && !hero && !maxHero) {
        if (storeOnly) return refusal<R>(403, "This item is sold in the app store only");
        return refusal<R>(404, "Unknown shop item");
    }
    bool freeGold = gold && gold->id == rules::kFreeGoldId;
    if (body.withAds && !freeGold) {
        return refusal<R>(400, "This item cannot be earned with a video");
    }

    int64_t now = nowMs();
    return changePlayer(store_, playerId, "Thank you", [&](StoreTx& tx, AccountRow& a) -> Outcome {
        auto owned = ownedLevels(tx, a.id);
        // The free gold is also a gold offer, so both of its cases must come before the plain gold
        // branch, which would hand it out for 0 gems without any wait.
        if (freeGold && body.withAds) {
            // The limit covers the last 24 hours, not a calendar day: the sixth video within them
            // is refused. This path leaves freeGoldTakenAt alone, so videos do not delay the timed
            // gold.
            if (tx.countGrants(a.id, kAdGoldGrant, now - kDayMs) >= rules::kAdGoldPerDay) {
                return Refusal{429, "No more free gold by video today"};
            }
            tx.addGrant(a.id, kAdGoldGrant, now);
            a.coin += gold->amount;
        } else if (freeGold) {
            if (!freeGoldReady(a, now)) return Refusal{429, "The free gold is not ready yet"};
            a.freeGoldTakenAt = now / 1000;
            a.coin += gold->amount;
        } else if (gold) {
            if (a.gem < gold->gemPrice) return Refusal{403, "Not enough gems"};
            a.gem -= gold->gemPrice;
            a.coin += gold->amount;
        } else if (hero) {
            if (owned.count(std::string(hero->key)))
                return Refusal{409, "You already own this hero"};
            if (a.gem < hero->gemPrice) return Refusal{403, "Not enough gems"};
            a.gem -= hero->gemPrice;
            tx.setHeroLevel(a.id, hero->key, 1);
        } else {
            auto it = owned.find(std::string(maxHero->key));
            if (it == owned.end()) return Refusal{403, "Buy this hero first"};
            if (it->second >= maxHero->maxUpgrade)
                return Refusal{409, "This hero is fully upgraded"};
            if (a.gem < maxHero->maxUpgradeGemPrice) return Refusal{403, "Not enough gems"};
            a.gem -= maxHero->maxUpgradeGemPrice;
            tx.setHeroLevel(a.id, maxHero->key, maxHero->maxUpgrade);
        }
        return std::nullopt;
    });
}

game::GameStartedResponse PlayerService::startBotMatch(int64_t playerId,
                                                       const game::GameStartedData& body) {
    using R = game::GameStartedResponse;
    if (options_.maintenance) {
        R r;
        r.status = 200;
        r.message = "Quorvi is under maintenance";
        r.haveMaintenance = true;
        return r;
    }
    std::vector<int> bought(body.boosters.begin(), body.boosters.end());
    std::vector<int> free(body.freeBoosters.begin(), body.freeBoosters.end());
    if (auto problem = boosterProblem(bought, free)) return refusal<R>(400, *problem);
    // Bought ids first, then free ones, the same order in which takeBoosters builds the list that
    // is stored. The comparison below goes by position, so {0, 2} and {2, 0} count as different
    // requests.
    std::vector<int> requested = bought;
    requested.insert(requested.end(), free.begin(), free.end());

    int64_t now = nowMs();
    R r;
    store_.write([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<R>(401, kLoggedOut));
        // The client repeats a start whose reply it lost: the same request a moment later
        // gets the battle it already paid for instead of a second charge.
        if (auto open = tx.latestOpenBattle(playerId, BattleKind::bot);
            open && now - open->startedAtMs < kRepeatedStartMs && open->hardMode == body.hardMode &&
            open->boosters == requested) {
            // At 19999 ms after the start this still answers with the open battle; at 20000 ms the
            // request counts as a new match. Nothing is written on this path.
            r.status = 200;
            r.message = "Good luck";
            r.battleId = open->id;
            r.boosters.assign(open->boosters.begin(), open->boosters.end());
            return;
        }
        auto boosters = takeBoosters(tx, *a, bought, free, 0, now);
        if (!boosters) return void(r = refusal<R>(403, "Not enough gold for these boosters"));
        tx.updateAccount(*a);
        // Comes before addBattle, so that the battle being started is not among the open ones it
        // is asked to close.
        tx.abandonOpenBattles(playerId, BattleKind::bot, now);
        BattleRow battle;
        battle.id = randomHex(12);
        battle.playerId = playerId;
        battle.kind = BattleKind::bot;
        battle.hardMode = body.hardMode;
        battle.boosters = *boosters;
        battle.startedAtMs = now;
        tx.addBattle(battle);
        r.status = 200;
        r.message = "Good luck";
        r.battleId = battle.id;
        r.boosters.assign(boosters->begin(), boosters->end());
    });
    return r;
}

game::MatchFinishedResponse PlayerService::endBotMatch(int64_t playerId,
                                                       const game::GameResultData& body) {
    using R = game::MatchFinishedResponse;
    if (body.winStatus < -1 || body.winStatus > 1) return refusal<R>(400, "Unknown match result");
    int64_t now = nowMs();
    R r;
    store_.write([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<R>(401, kLoggedOut));
        auto battle = tx.battle(body.battleId, playerId);
        if (!battle || battle->kind != BattleKind::bot) {
            return void(r = refusal<R>(404, "This battle does not exist"));
        }
        if (battle->endedAtMs) {
            // The client repeats a report whose reply it lost; the same result gets the same
            // answer again (paid once), so the player still sees the rewards.
            if (battle->winStatus != body.winStatus) {
                return void(r = refusal<R>(409, "This battle has already ended"));
            }
            // The reward is worked out again from the rules for display only: pay is not called
            // and the row is not stored. A newLevel of -1 keeps a level-up from being announced
            // twice.
            auto reward = rules::botMatchReward(body.winStatus, battle->hardMode);
            r.status = 200;
            r.message = "This battle was already counted";
            r.player = toPlayer(tx, *a);
            r.newLevel = -1;
            r.earnedCoin = reward.coin;
            r.earnedXp = reward.xp;
            return;
        }
        int64_t length = now - battle->startedAtMs;
        // Exactly 5000 ms is long enough. An early report leaves the battle open, so a later one
        // can still be paid; one past 60 minutes closes it below although the reply is a refusal.
        if (length < rules::kMinBattleSeconds * 1000LL) {
            return void(r = refusal<R>(400, "This battle has not been played yet"));
        }
        if (length > rules::kBattleExpiryMinutes * 60 * 1000LL) {
            tx.finishBattle(battle->id, playerId, now, kBattleAbandoned);
            return void(r = refusal<R>(409, "This battle has expired"));
        }
        auto reward = rules::botMatchReward(body.winStatus, battle->hardMode);
        // Payment and finishBattle share this transaction. The end time is what sends a second
        // report to the branch above, so separating the two could pay a battle twice.
        Payout payout = pay(*a, body.winStatus, reward.coin, reward.xp, 0, length / 1000.0);
        tx.updateAccount(*a);
        tx.finishBattle(battle->id, playerId, now, body.winStatus);
        r.status = 200;
        r.message = body.winStatus > 0 ? "Victory" : body.winStatus < 0 ? "Defeat" : "Draw";
        r.player = toPlayer(tx, *a);
        r.newLevel = payout.newLevel;
        r.earnedCoin = reward.coin;
        r.earnedXp = reward.xp;
        r.newHeros = payout.newHeros;
    });
    return r;
}

game::GetRankingResponse PlayerService::ranking(int64_t playerId) {
    game::GetRankingResponse r;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(r = refusal<game::GetRankingResponse>(401, kLoggedOut));
        r.status = 200;
        int place = 0;
        // Places are counted from the order in which the rows arrive, so no two players in the
        // list share a number. The asking player's own place is queried separately, since that
        // player may not be among these 50.
        for (const auto& row : tx.leaders(50)) {
            game::Player p = toPlayer(tx, row);
            p.rank = ++place;
            r.players.push_back(std::move(p));
        }
        r.myRank = tx.rankOf(playerId);
        r.myXp = a->xp;
    });
    return r;
}

game::GetFriendsResponse PlayerService::friends(int64_t playerId) {
    game::GetFriendsResponse r;
    store_.read([&](StoreTx& tx) {
        if (!tx.account(playerId))
            return void(r = refusal<game::GetFriendsResponse>(401, kLoggedOut));
        r.status = 200;
        for (const auto& row : tx.friendsOf(playerId))
            r.friends.push_back(toPlayer(tx, row));
    });
    return r;
}

game::VersionCheckResponse PlayerService::versionCheck(const game::VersionCheckBody& body) {
    if (body.deviceId.size() > static_cast<size_t>(rules::kMaxDeviceId)) {
        return refusal<game::VersionCheckResponse>(400, "Device id is too long");
    }
    game::VersionCheckResponse r;
    r.status = 200;
    // An empty minimum turns the update check off; otherwise a client at exactly the minimum
    // passes.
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

game::GeneralResponse PlayerService::befriend(int64_t visitorId, std::string_view referrer) {
    game::GeneralResponse r;
    store_.write([&](StoreTx& tx) {
        auto other = tx.accountByName(referrer);
        if (!other)
            return void(r = refusal<game::GeneralResponse>(404, "No player with this name"));
        if (other->id == visitorId) {
            return void(r = refusal<game::GeneralResponse>(400, "You cannot be your own friend"));
        }
        bool added = tx.addFriends(visitorId, other->id);
        r.status = 200;
        r.message = added ? "You are now friends with " + other->username
                          : "You are already friends with " + other->username;
    });
    return r;
}

// Nothing is returned when the account is gone or its hero name is not in the rule table, and the
// caller must handle both.
std::optional<PlayerService::SelectedHero> PlayerService::selectedHero(int64_t playerId) {
    std::optional<SelectedHero> result;
    store_.read([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return;
        const rules::HeroDef* def = rules::findHero(a->heroName);
        if (!def) return;
        SelectedHero s;
        s.player = toPlayer(tx, *a);
        s.hero = toHero(*def, std::max(1, s.player.heroLevel));
        s.strength = rules::heroStrength(*def, s.hero.playerLevel);
        s.pullStep = rules::pullStep(s.strength);
        result = std::move(s);
    });
    return result;
}

// Takes the fee and the boosters from one player for an online battle whose id the caller
// supplies. The charge and the battle row are written together, and recordOnlineResults later
// looks the row up by the same id and player. The returned boosters are those granted, which may
// be fewer than asked for.
PlayerService::OnlineEntry PlayerService::chargeOnlineEntry(int64_t playerId,
                                                            std::string_view battleId,
                                                            const std::vector<int>& boosters,
                                                            const std::vector<int>& freeBoosters,
                                                            bool hardMode) {
    OnlineEntry e;
    if (options_.maintenance) return {503, "Quorvi is under maintenance", {}, {}};
    if (auto problem = boosterProblem(boosters, freeBoosters)) return {400, *problem, {}, {}};
    int64_t now = nowMs();
    store_.write([&](StoreTx& tx) {
        auto a = tx.account(playerId);
        if (!a) return void(e = {401, kLoggedOut, {}, {}});
        auto granted = takeBoosters(tx, *a, boosters, freeBoosters, rules::kOnlineEntryFee, now);
        if (!granted) return void(e = {403, "Not enough gold for this match", {}, {}});
        tx.updateAccount(*a);
        BattleRow battle;
        battle.id = std::string(battleId);
        battle.playerId = playerId;
        battle.kind = BattleKind::online;
        battle.hardMode = hardMode;
        battle.boosters = *granted;
        battle.startedAtMs = now;
        tx.addBattle(battle);
        e.status = 200;
        e.boosters = *granted;
        e.player = toPlayer(tx, *a);
    });
    return e;
}

// Pays the players of a finished online battle, with amounts given by the caller and not taken
// from the rules. A result whose account is gone is skipped, so outcomes can be shorter than
// results and must be matched by playerId, not by position.
std::vector<PlayerService::OnlineOutcome> PlayerService::recordOnlineResults(
    std::string_view battleId, const std::vector<OnlineResult>& results) {
    std::vector<OnlineOutcome> outcomes;
    int64_t now = nowMs();
    store_.write([&](StoreTx& tx) {
        outcomes.clear();
        for (const auto& result : results) {
            OnlineOutcome o;
            o.playerId = result.playerId;
            auto a = tx.account(result.playerId);
            if (!a) continue;
            auto battle = tx.battle(battleId, result.playerId);
            // An ended row was settled earlier: the profile is returned but nothing is added,
            // which makes a repeated call harmless. Only the paying path below sets paid.
            if (battle && battle->endedAtMs) {
                o.player = toPlayer(tx, *a);
                outcomes.push_back(std::move(o));
                continue;
            }
            // Without a row from chargeOnlineEntry one is made now, so that finishBattle has a row
            // to close and a second call finds the battle ended.
            if (!battle) {
                BattleRow row;
                row.id = std::string(battleId);
                row.playerId = result.playerId;
                row.kind = BattleKind::online;
                row.startedAtMs = now;
                tx.addBattle(row);
            }
            Payout payout =
                pay(*a, result.winStatus, result.coin, result.xp, result.gem, result.secondsPlayed);
            tx.updateAccount(*a);
            tx.finishBattle(battleId, result.playerId, now, result.winStatus);
            o.paid = true;
            o.player = toPlayer(tx, *a);
            o.newLevel = payout.newLevel;
            o.newHeros = payout.newHeros;
            outcomes.push_back(std::move(o));
        }
    });
    return outcomes;
}

}  // namespace server
