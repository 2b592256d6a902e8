// The bot match screen's controller (scene "GameWithBot"): a tug-of-war against a rival
// simulated on the device. It owns the rope, both heroes, the match clock, the pull and booster
// buttons and the result panel, and reports the result to the web API.
//
// The whole match is the rope's x: the player pulls towards +x, the bot towards -x, a rope
// beyond +/-2.2 ends the match at once, otherwise the side it lies on when the 30-second clock
// runs out wins. The rules themselves (pull step, bot make-up, schedule, outcome) are free
// functions beside this file; this class wires them to the scene and to time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/match/bot_puller.h"
#include "game/match/match_clock.h"
#include "game/match/match_referee.h"
#include "game/match/match_stage.h"
#include "game/match/player_boosters.h"
#include "game/match/rival_booster_schedule.h"
#include "game/state/local_state/save_records.h"
#include "game/state/records/player.h"
#include "game/state/records/request_bodies.h"

namespace game {

struct MatchFinishedResponse;

class GameConnectionWithBot : public engine::Component {
public:
    // The body of the result report (the web API's record: battleId, winStatus).
    using GameResultData = ::game::GameResultData;

    // --- the match (called by the intro relay, the buttons and the scene's animations)
    void onReadPlayerDataComplete(const LocalPlayerData& data);
    void startGame();
    void stopGame();
    void pulling();
    void showUi();
    void hideUi();
    void activeBooster(std::int32_t id);
    void activeAiBooster(std::int32_t id);

    // --- the result
    void matchFinished();
    void timer();
    void playAgain();
    void exitTheGame();
    void showConnectionAlert();
    void warningOkBtnClick();

    // --- what the screen shows (read by tests and the benchmark through the scene, mostly)
    std::int32_t time() const { return clock_.seconds(); }
    bool isGameStarted() const { return isGameStarted_; }
    bool isMatchFinished() const { return referee_.finished(); }
    float playerStrength() const { return playerStrength_; }
    float rivalStrength() const { return rivalStrength_; }
    std::int32_t botLevel() const { return botLevel_; }
    const std::string& playerHeroName() const { return playerHeroName_; }
    const std::string& rivalHeroName() const { return rivalHeroName_; }
    const RivalBoosterSchedule& rivalSchedule() const { return schedule_; }
    bool isExtraPowerActive() const { return boosters_.isExtraPowerActive(); }
    bool aiIsExtraPowerActive() const { return bot_.extraPower(); }
    int chosenBackground() const { return stage_.chosenBackground(); }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::Task aiBoosterTimer(std::int32_t id);

    void setUpBot();
    void enableBoosterButtons();
    void consultSchedule(std::int32_t clock);
    void fillResultPanel();
    void sendResult(std::int32_t winStatus);
    // What a result report answers: its battle, and the profile stored when it was sent.
    struct ReportedBattle {
        std::string battleId;
        std::optional<LocalPlayerData> storedProfile;
    };
    // `openScreen` is null when the answer comes after the screen closed.
    static void onResult(const MatchFinishedResponse& reply, const ReportedBattle& reported,
                         GameConnectionWithBot* openScreen);
    static void storeAnsweredProfile(const Player& answered, const ReportedBattle& reported);

    MatchStage stage_;
    // The bot match's clock ends the match when it reaches 0.
    MatchClock clock_{stage_, MatchClock::RunsOut::AtZero};
    BotPuller bot_{stage_, clock_};
    MatchReferee referee_{stage_, clock_};

    // Match state.
    Player playerData_;
    std::int32_t playerLevelValue_ = 0;
    std::string token_;
    bool hardMode_ = false;
    std::string playerHeroName_ = "-1";
    std::string rivalHeroName_ = "-1";
    float playerStrength_ = 0.01f;
    float rivalStrength_ = 0.01f;
    std::int32_t botLevel_ = 1;
    bool hasProfile_ = false;
    bool isGameStarted_ = false;

    // The player's boosters, and the bot's timers' counters by booster id.
    PlayerBoosters boosters_{stage_, 2.0f};
    std::int32_t aiCounter_[4] = {5, 5, 5, 5};
    bool boosterEnabled_[4] = {};
    RivalBoosterSchedule schedule_;

    // Rewards.
    std::int32_t earnedXpValue_ = 0, earnedCoinValue_ = 0;
    bool resultSent_ = false;

    // The bot's booster timers, stopped with the match.
    engine::TaskHandle aiBoosterTask_[4];
    // Lets a web API answer that arrives after the screen closed know it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
