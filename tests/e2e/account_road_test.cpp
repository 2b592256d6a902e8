// The start-up and account screens' road through the client libraries: version check,
// register, login, then profile, heroes and shop stored in the save files and read back.

#include <algorithm>
#include <string>

#include "client_against_server.h"
#include "game/rules/levels.h"
#include "game/state/records/hero_keys.h"
#include "platform/device/device.h"

namespace game::e2e {
namespace {

// The account road runs with the server's real password hashing, as players meet it.
class AccountRoad : public ClientAgainstServer {
protected:
    AccountRoad() : ClientAgainstServer({.fastPasswordHash = false}) {}
};

TEST_F(AccountRoad, InternetCheckAndTheSitePagesTheGameOpens) {
    const std::string& site = Config::current().webSiteUrl;
    // fetchPageStart() returns the beginning of the page as text, so the marker the check looks
    // for must stand near the top.
    EXPECT_NE(
        platform::fetchPageStart(Config::current().internetCheckUrl).find("schema.org/WebPage"),
        std::string::npos);
    for (const char* page : {"/terms/", "/privacy/"}) {
        EXPECT_FALSE(platform::fetchPageStart(site + page).empty()) << page;
    }
}

TEST_F(AccountRoad, VersionCheckKnowsAFirstRunOncePerDevice) {
    // The same body is sent twice. Only the device id can tell the server that the second call is
    // not a first run.
    const VersionCheckBody body{platform::applicationVersion(), platform::deviceId()};
    auto first =
        accepted(post<VersionCheckResponse>(endpoints::kVersionCheck, body, kRetryThreeTimes));
    EXPECT_TRUE(first.isFirstTime);
    EXPECT_FALSE(first.haveUpdate);
    EXPECT_FALSE(first.haveMaintenance);
    auto again =
        accepted(post<VersionCheckResponse>(endpoints::kVersionCheck, body, kRetryThreeTimes));
    EXPECT_FALSE(again.isFirstTime);
}

TEST_F(AccountRoad, RegisterLoginAndTheStartingStateStoredInTheSaveFiles) {
    const std::string device = platform::deviceId();
    std::string registered = signUp("ann");
    EXPECT_EQ(registered.size(), 64u);
    auto auth = LocalStorage::readAuthData();
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->token, registered);
    EXPECT_TRUE(auth->isLogged);

    // The login screen shows the server's own words when the password is wrong.
    auto wrong = refused(
        post<LoginResponse>(endpoints::kLogin, loggedUser{"ann", "not-the-password", device}), 401);
    EXPECT_EQ(wrong.message, "Wrong username or password");
    EXPECT_TRUE(wrong.token.empty());
    refused(post<LoginResponse>(endpoints::kLogin, loggedUser{"", "", device}), 401);

    auto login =
        accepted(post<LoginResponse>(endpoints::kLogin, loggedUser{"ann", kPassword, device}));
    EXPECT_EQ(login.token.size(), 64u);
    EXPECT_NE(login.token, registered);
    useLogin(login.token);

    auto profile = accepted(get<ProfileResponse>(endpoints::kProfile, kRetryThreeTimes)).player;
    EXPECT_EQ(profile.username, "ann");
    EXPECT_TRUE(rules::isStartingProfile(profile.level, profile.xp, profile.coin));
    EXPECT_EQ(profile.heroName, "boy");
    EXPECT_EQ(profile.heroLevel, 1);
    EXPECT_EQ(profile.unlockedHeros, std::vector<std::string>{"boy"});
    EXPECT_EQ(profile.gem, 10);
    EXPECT_EQ(profile.totalVictory + profile.totalDefeat + profile.totalDraw, 0);
    EXPECT_GT(profile.power, 0);
    EXPECT_EQ(profile.unlockedHerosCount, 1);
    ASSERT_TRUE(LocalStorage::savePlayerData({}, profile));
    EXPECT_EQ(LocalStorage::readPlayerData()->player, profile);

    auto heros = accepted(get<HeroResponse>(endpoints::kHero, kRetryThreeTimes)).heros;
    ASSERT_EQ(heros.size(), kHeroKeys.size());
    for (std::size_t i = 0; i < heros.size(); ++i) {
        EXPECT_EQ(heros[i].name, kHeroKeys[i]);
        EXPECT_FALSE(heros[i].id.empty());
        EXPECT_GT(heros[i].strength, 0);
        EXPECT_GT(heros[i].upgradeStrength, 0);
        EXPECT_GE(heros[i].maxUpgrade, 1);
        EXPECT_EQ(heros[i].playerLevel, 1);
    }
    EXPECT_EQ(heros[0].levelRequired, 1);
    EXPECT_EQ(heros[0].costAmount, 0);
    EXPECT_GT(heros[1].costAmount, 0);
    // Later heroes ask more of the player and cost more to upgrade (the price tier).
    for (std::size_t i = 1; i < heros.size(); ++i) {
        EXPECT_GT(heros[i].levelRequired, heros[i - 1].levelRequired) << heros[i].name;
        EXPECT_GE(heros[i].type, heros[i - 1].type) << heros[i].name;
    }
    EXPECT_GT(heros.back().type, heros.front().type);
    ASSERT_TRUE(LocalStorage::saveHerosData({}, heros));
    EXPECT_EQ(LocalStorage::readHerosData()->heros, heros);

    auto shop = accepted(get<ShopResponse>(endpoints::kShop, kRetryThreeTimes));
    ASSERT_FALSE(shop.golds.empty());
    EXPECT_EQ(shop.golds[0].amount, 100);  // the free gold leads the gold list
    EXPECT_TRUE(shop.golds[0].isAvailable);
    EXPECT_EQ(shop.golds[0].expireTime, -1);
    ASSERT_EQ(shop.specialItems.size(), 1u);
    const SpecialItem& special = shop.specialItems[0];
    EXPECT_TRUE(heroIndex(special.value)) << special.value;
    ASSERT_FALSE(special.extraItems.empty());
    // The gems that come with the hero, a whole number in text.
    const std::string& gems = special.extraItems[0].value;
    EXPECT_TRUE(!gems.empty() && gems != "0" && std::all_of(gems.begin(), gems.end(), [](char c) {
        return c >= '0' && c <= '9';
    })) << gems;
    EXPECT_GT(special.cost, 0);
    EXPECT_TRUE(special.isAvailable);
    EXPECT_GT(special.countDownTimestamp, 0);
    EXPECT_EQ(
        special.countDownDay * 86400 + special.countDownHour * 3600 + special.countDownMinute * 60,
        special.countDownTimestamp / 60 * 60);
    ASSERT_FALSE(shop.gems.empty());
    EXPECT_GT(shop.gems[0].amount, 0);
    EXPECT_GT(shop.gems[0].cost, 0);
    // Every hero but the boy, who is owned from the start, is for sale for gems.
    ASSERT_EQ(shop.heros.size(), kHeroKeys.size() - 1);
    for (const HeroItem& item : shop.heros) {
        EXPECT_TRUE(heroIndex(item.name) && item.name != "boy") << item.name;
        EXPECT_GT(item.cost, 0);
        EXPECT_TRUE(item.isAvailable);
    }
    // A maximum upgrade is on offer only for an owned hero.
    ASSERT_EQ(shop.maxHeros.size(), kHeroKeys.size());
    for (const MaxHeroItem& item : shop.maxHeros) {
        EXPECT_GT(item.cost, 0);
        EXPECT_EQ(item.isAvailable, item.name == "boy") << item.name;
    }
    ASSERT_FALSE(shop.packs.empty());
    EXPECT_FALSE(shop.packs[0].name.empty());
    EXPECT_TRUE(shop.packs[0].isAvailable);
    ASSERT_TRUE(LocalStorage::saveShopData({}, shop.specialItems, shop.gems, shop.golds, shop.heros,
                                           shop.maxHeros, shop.packs));
    auto stored = LocalStorage::readShopData();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->golds, shop.golds);
    EXPECT_EQ(stored->specialItems, shop.specialItems);
    EXPECT_EQ(stored->heros, shop.heros);
    EXPECT_EQ(stored->maxHeros, shop.maxHeros);
    EXPECT_EQ(stored->packs, shop.packs);
    EXPECT_EQ(stored->gems, shop.gems);
}

TEST_F(AccountRoad, RefusedRegistrationsSayWhyAndGiveNoToken) {
    // The name must be taken first, or "ANN" in the first row would have nothing to clash with.
    signUp("ann");
    struct Case {
        registeredUser body;
        std::int32_t status;
    };
    // Each row breaks a single rule and keeps the other fields acceptable, so its status can come
    // only from that rule. A taken name gives 409 and a malformed field gives 400.
    for (const auto& [body, status] : {
             Case{{"d", "ANN", kPassword, "", ""}, 409},  // names are unique whatever the case
             Case{{"d", "an", kPassword, "", ""}, 400},
             Case{{"d", "a/b?c", kPassword, "", ""}, 400},
             Case{{"d", "newbie", "short", "", ""}, 400},
             Case{{"d", "newbie", kPassword, "not-an-address", ""}, 400},
             Case{{"d", "", kPassword, "", ""}, 400},  // the form sends empty fields as typed
             Case{{"d", "newbie", "", "", ""}, 400},
         }) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(body.username + " / " + body.password + " / " + body.email);
        auto reply = refused(post<LoginResponse>(endpoints::kRegister, body), status);
        EXPECT_TRUE(reply.token.empty());
    }
}

TEST_F(AccountRoad, TheStoredTokenIsWhoTheServerSees) {
    std::string ann = signUp("ann");
    signUp("bob");
    // Signing up stores the new token over the old one, so the last player to register is the one
    // the server sees.
    EXPECT_EQ(profile().username, "bob");
    // Only the stored token is put back, with no new login. Ann's token must therefore still be
    // valid after Bob's registration.
    useLogin(ann);
    EXPECT_EQ(profile().username, "ann");
}

TEST_F(AccountRoad, AServerDownIsAFailureAndTheLoginOutlivesARestart) {
    signUp("ann");
    // The server must end with status 0, so that the restart below follows an orderly stop.
    ASSERT_EQ(server_.stop(), 0);
    auto down = get<ProfileResponse>(endpoints::kProfile);
    // With no server there is no reply at all, only an error with a message. That is how a caller
    // tells this from a refusal, which does bring a reply.
    EXPECT_FALSE(down.reply);
    ASSERT_TRUE(down.error);
    EXPECT_FALSE(down.error->message.empty());

    ASSERT_TRUE(server_.start()) << server_.firstLine();
    // No login is made after the restart. The stored token still works, so the server must have
    // kept both the account and the login outside its own memory.
    EXPECT_EQ(profile().username, "ann");
}

}  // namespace
}  // namespace game::e2e
