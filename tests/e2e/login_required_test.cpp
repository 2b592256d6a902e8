// Every endpoint behind a login, asked without a valid one: a readable refusal, never a
// success and never a transport failure that a screen would mistake for a lost network.

#include "client_against_server.h"
#include "platform/device/device.h"

namespace game::e2e {
namespace {

using LoginRequired = ClientAgainstServer;

// One shape for replies of different types, so that calls answering with a profile, a shop or a
// battle can stand in one table and be checked by the same lines.
struct Seen {
    bool replied = false;
    std::int32_t status = 0;
    std::string message;
};

template <class Reply>
Seen seen(const Outcome<Reply>& outcome) {
    // No parsed reply means the request failed in transport. Status 0 then cannot pass for a 401,
    // and the error's text is kept for the failure message.
    if (!outcome.reply) return {false, 0, outcome.error ? outcome.error->message : ""};
    return {true, outcome.reply->status, outcome.reply->message};
}

TEST_F(LoginRequired, EveryBearerEndpointRefusesAMissingOrUnknownToken) {
    // A real account comes first, while its login is still stored: the hero id and battle id below
    // are ones the server gave out, so a refusal later is down to the login and not to a bad id.
    signUp("owner");
    // at() throws on an empty list, so a failed hero request ends the test here instead of reading
    // past the end.
    auto hero = accepted(get<HeroResponse>(endpoints::kHero)).heros.at(0);
    auto battle = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{}, {}, false}));

    // Each entry sends its request only when called, with whatever login is stored at that moment,
    // so the same twelve calls serve every login below. They hold hero and battle by reference,
    // which must outlive the table.
    const std::vector<std::pair<std::string, std::function<Seen()>>> calls = {
        {endpoints::kProfile, [&] { return seen(get<ProfileResponse>(endpoints::kProfile)); }},
        {"profile by name",
         [&] { return seen(get<ProfileResponse>(endpoints::playerProfile("owner"))); }},
        {endpoints::kHero, [&] { return seen(get<HeroResponse>(endpoints::kHero)); }},
        {endpoints::kHeroSelect,
         [&] {
             return seen(
                 post<GeneralResponseWithPlayer>(endpoints::kHeroSelect, SelectHero{hero.id}));
         }},
        {endpoints::kHeroBuy,
         [&] {
             return seen(post<GeneralResponseWithPlayer>(endpoints::kHeroBuy, SelectHero{hero.id}));
         }},
        {endpoints::kHeroUpgrade,
         [&] {
             return seen(post<GeneralResponseWithPlayer>(endpoints::kHeroUpgrade,
                                                         UpgradeHero{hero.id, false}));
         }},
        {endpoints::kShop, [&] { return seen(get<ShopResponse>(endpoints::kShop)); }},
        {endpoints::kShopBuy,
         [&] {
             return seen(post<GeneralResponseWithPlayer>(endpoints::kShopBuy,
                                                         BuyShopItem{"gold-free", false}));
         }},
        {endpoints::kFriends, [&] { return seen(get<GetFriendsResponse>(endpoints::kFriends)); }},
        {endpoints::kRanking, [&] { return seen(get<GetRankingResponse>(endpoints::kRanking)); }},
        {endpoints::kGameStarted,
         [&] {
             return seen(post<GameStartedResponse>(endpoints::kGameStarted,
                                                   GameStartedData{{0}, {}, false}));
         }},
        {endpoints::kGameEnded,
         [&] {
             return seen(post<MatchFinishedResponse>(endpoints::kGameEnded,
                                                     GameResultData{battle.battleId, 1}));
         }},
    };
    // nullopt clears the stored login; any other value is stored as the token. Four logins against
    // twelve calls make 48 requests.
    const std::vector<std::pair<std::string, std::optional<std::string>>> logins = {
        {"no stored login", std::nullopt},
        {"empty token", ""},
        {"made-up token", "not-a-token"},
        {"well-formed but never issued", std::string(64, 'a')},
    };
    for (const auto& [what, token] : logins) {
        if (token) {
            useLogin(*token);
        } else {
            LocalStorage::clearAuthData();
        }
        for (const auto& [path, call] : calls) {
            SCOPED_TRACE(what + ", " + path);
            Seen s = call();
            // These checks do not stop the test, so one endpoint that lets a request in does not
            // hide the others; the trace names the login and the endpoint.
            EXPECT_TRUE(s.replied) << s.message;
            EXPECT_EQ(s.status, 401);
            EXPECT_EQ(s.message, "Please log in again");
        }
    }
}

TEST_F(LoginRequired, ARefusedProfileCarriesNoPlayer) {
    useLogin("expired-or-forged");
    auto outcome = get<ProfileResponse>(endpoints::kProfile);
    // Stops here on a transport failure, since the lines below dereference the reply.
    ASSERT_TRUE(outcome.reply);
    EXPECT_FALSE(outcome.reply->ok());
    EXPECT_EQ(outcome.reply->player, Player{});
}

// A server on a maintenance break, that also asks every version below 99 to update.
class ClosedServer : public ClientAgainstServer {
protected:
    // The base class starts its server from these options while it is being constructed, so they
    // cannot be set later in SetUp.
    ClosedServer()
        : ClientAgainstServer({.extraArgs = {"--maintenance", "--min-version", "99.0.0"}}) {}
};

// A server whose lowest playable version is this build's own.
class CurrentVersionServer : public ClientAgainstServer {
protected:
    // The minimum comes from the same function as the version the test sends, so the two are equal
    // whatever this build is numbered.
    CurrentVersionServer()
        : ClientAgainstServer({.extraArgs = {"--min-version", platform::applicationVersion()}}) {}
};

TEST_F(CurrentVersionServer, ThisBuildMayPlay) {
    auto check = accepted(post<VersionCheckResponse>(
        endpoints::kVersionCheck, VersionCheckBody{platform::applicationVersion(), "device-y"},
        kRetryThreeTimes));
    // The minimum is inclusive: a version equal to it needs no update.
    EXPECT_FALSE(check.haveUpdate);
    EXPECT_TRUE(check.isFirstTime);
}

TEST_F(ClosedServer, VersionCheckAndBattleStartSayWhy) {
    auto check = accepted(post<VersionCheckResponse>(
        endpoints::kVersionCheck, VersionCheckBody{platform::applicationVersion(), "device-x"},
        kRetryThreeTimes));
    // Both reasons arrive together in a reply whose status is still OK, so a caller has to read
    // the flags.
    EXPECT_TRUE(check.haveUpdate);
    EXPECT_TRUE(check.haveMaintenance);
    EXPECT_FALSE(check.isFirstTime);

    // Registering still works during the break, and so does the profile read at the end.
    signUp("patient");
    // The start is answered with an OK status too; only haveMaintenance and the empty battleId
    // tell that no battle opened. It asks for a booster so that a charge would show: at 34 gold,
    // 250 would drop to 216.
    auto started = accepted(
        post<GameStartedResponse>(endpoints::kGameStarted, GameStartedData{{0}, {}, false}));
    EXPECT_TRUE(started.haveMaintenance);
    EXPECT_TRUE(started.battleId.empty());
    EXPECT_EQ(profile().coin, 250);  // nothing charged for a match that cannot start
}

}  // namespace
}  // namespace game::e2e
