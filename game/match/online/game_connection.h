// The online match screen (scene "Game", controller on the object "GameConnection"): a
// tug-of-war against another player that the game server decides. The screen reports taps and
// boosters; the rope, every booster effect of both sides, the start and the result come from
// the server's messages. The clock runs here; at 00:00 the screen tells the server and shows
// "Time!" until the result arrives.
//
// It sets itself up from the hand-over whatever the room, takes the room whenever the
// main-room connection gives it one, and keeps one message handler attached from set-up to
// the result. When the server stays silent for several seconds (stopped, or the network gone)
// it says so and offers the way back to the menu, where the battle's settlement is told once
// the server is back; a server that speaks again before that takes the notice away. What it
// shares with the bot match (the stage: heroes, rope, buttons, clock
// marks, result panel, counters) is MatchStage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/match/match_clock.h"
#include "game/match/match_referee.h"
#include "game/match/match_stage.h"
#include "game/online/connection/online_screens.h"
#include "game/online/connection/room_handler.h"
#include "game/online/room_messages/room_messages.h"
#include "game/state/records/player.h"
#include "platform/room/value/value.h"

namespace game {

class GameConnection : public engine::Component, public OnlineMatchScreen {
public:
    // --- the connection's calls
    void setOnMessageListener() override;
    void setAlwayOnMessageListener() override;
    void waitForOthers() override;
    void setMainRoom(std::shared_ptr<platform::Room> room) override;
    bool isMatchFinished() const override { return referee_.finished(); }
    bool showsBattle(const std::string& battleId) const override;
    void frameDropped() override;

    // --- the match
    void startGame();
    void stopGame();
    void pulling();
    void activeBooster(std::int32_t id);
    void showUi();
    void hideUi();

    // --- the result
    void matchFinished(const platform::ValueMap& message);
    void timer();
    void playAgain();
    void exitTheGame();
    void showConnectionAlert();
    void connectToServer();
    void warningOkBtnClick();

    // --- what the screen holds (for tests)
    std::int32_t time() const { return clock_.seconds(); }
    bool isGameStarted() const { return isGameStarted_; }
    bool isTimesUp() const { return isTimesUp_; }
    const std::string& playerId() const { return playerId_; }
    std::uint8_t myTeam() const { return myTeam_; }
    std::int32_t freezeTime() const { return freezeTime_; }
    std::int32_t reverseTime() const { return reverseTime_; }
    bool isPlayerExtraBoosterActive() const { return isPlayerExtraBoosterActive_; }
    // The server has been silent long enough that the screen offers the way back to the menu.
    bool isServerLost() const { return serverLost_; }
    double shownRope() const;

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // Game time (time() is the match clock).
    double now() const { return engine::Component::time(); }
    void attachHandler();
    void onMessage(const platform::ValueMap& message);
    void onRope(double x);
    void onBooster(std::uint8_t booster, const std::string& by);
    void enableBoosterButtons();
    // The screen's own clock, for a server that does not send its clock's seconds.
    void startMatchClock();
    void stopMatchClock();
    // The server's clock: from its first word on the screen shows the server's seconds.
    void onServerClock(std::int32_t secondsLeft);
    void timeOut();
    void stepFrame();
    void feel();
    void applyResult(const MatchResult& result);
    void matchCancelled(const MatchResult& result);
    void watchServer();
    void backToMenu();
    // The stage's warning popup, with Back as its OK.
    void showWarning(const std::string& title, const std::string& message,
                     std::function<void()> ok);
    void hideWarning();

    engine::Task readyWait();
    engine::Task countDown(std::int32_t& counter);
    engine::Task freezeCountDown();
    engine::Task squash();

    MatchStage stage_;
    // Layout beyond the stage.
    engine::GameObject* youTxtSprite_ = nullptr;
    engine::Text* waitingText_ = nullptr;
    engine::GameObject* reconnectingBadge_ = nullptr;
    engine::GameObject* timeBanner_ = nullptr;
    engine::GameObject* pullIce_ = nullptr;

    std::shared_ptr<platform::Room> mainRoom_;
    RoomHandler handler_;
    std::string battleId_;
    std::string playerId_;
    std::uint8_t myTeam_ = 0;
    std::string playerHeroName_, rivalHeroName_;
    std::vector<std::int32_t> boosters_;
    std::string token_;
    Player localPlayerData_;
    std::int32_t earnedXpValue_ = 0, earnedCoinValue_ = 0;

    // Reaches 0 with the server's battle clock; "Time!" and the time-out report follow.
    MatchClock clock_{stage_, MatchClock::RunsOut::AtZero};
    // Only its once-only guard: the server ends this match.
    MatchReferee referee_{stage_, clock_};
    bool followsServer_ = false;
    std::int32_t gameReadyTime_ = 5;
    std::int32_t extraPowerTime_ = 5, rivalExtraPowerTime_ = 5, freezePullTime_ = 5;
    std::int32_t reverseTime_ = 0, freezeTime_ = 0;
    bool isPlayerExtraBoosterActive_ = false;
    bool isDisablePullActive_ = false, isReverseActive_ = false, isFreezeActive_ = false;
    bool isOnMessageListenerSetup_ = false;
    bool isResumed_ = false;
    bool isGameStarted_ = false, isTimesUp_ = false;
    // The intro's countdown is over (its last relay said so): the ready wait may speak.
    bool introOver_ = false;
    bool serverLost_ = false;
    std::function<void()> warningOk_;
    double lastRopePosition_ = 0;

    // Feel: the rope drawn easing towards the server's position, the time of the last
    // server message (for the reconnecting badge), boosters sent and not yet echoed.
    double ropeEase_ = 0;
    std::vector<engine::GameObject*> ropeParts_;
    std::vector<float> ropePartsX_;
    double lastHeard_ = 0;
    double boosterSentAt_[4] = {-1, -1, -1, -1};

    engine::TaskHandle freezeTask_, reverseTask_, readyTask_;
    engine::TaskHandle extraTask_, rivalExtraTask_, freezePullTask_;
};

void registerOnlineMatch(engine::Engine& engine);

}  // namespace game
