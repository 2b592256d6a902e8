// The matchmaking screen (scene "MatchMaking"): sends the search with the boosters the main
// menu handed over, waits for the game server's rival, shows its refusals, lets the player
// cancel, and presents the found battle before the match screen opens.
//
// The search goes out through the main-room connection's room once it is joined, retried by
// the one-second check until a send succeeds. Cancel is offered only while the room is joined
// and, once the search was sent, after the waiting reply named the battle; it is hidden once a
// rival is found. A cancel waits for the server's word: "left_the_match" confirms it, and a
// found reply (the cancel crossed the pairing) takes the player into the battle they paid for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/online/connection/online_screens.h"
#include "game/online/connection/room_handler.h"
#include "platform/room/value/value.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

namespace furniture {
class WarningPopup;
}

class MatchMakingConnection : public engine::Component, public MatchMakingScreen {
public:
    // Every "match_making" reply, passed on by the main-room connection.
    void matchMaking(bool status, const platform::ValueMap& data) override;
    // The cancel button (and the Back key).
    void leftTheMatch();
    void showConnectionAlert();
    void warningOkBtnClick();
    // The screen uses the connection's client; it never opens one of its own.
    void connectToServer();

    const std::string& battleId() const { return battleId_; }
    bool searchSent() const { return searchSent_; }
    bool isFound() const { return found_; }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void onMessage(const platform::ValueMap& message);
    void trySendSearch();
    bool canCancel() const;
    void refreshCancel();
    void followRoom();
    void showFound(const platform::ValueMap& data);
    void showGranted(engine::GameObject* row, const std::vector<std::uint8_t>& boosters);
    void refuse(const std::string& title, const std::string& message);
    void backToMenu();
    engine::Task connectionCheck();
    engine::Task cancelFallback();
    engine::Task searchClock();

    // Layout.
    std::vector<std::string> avatars_;
    engine::Image* playerAvatar_ = nullptr;
    engine::Image* rivalAvatar_ = nullptr;
    engine::Text* playerUsernameTxt_ = nullptr;
    engine::Text* rivalUsernameTxt_ = nullptr;
    engine::GameObject* playerAnimation_ = nullptr;
    engine::GameObject* rivalAnimation_ = nullptr;
    engine::GameObject* playerBoosters_ = nullptr;
    engine::GameObject* rivalBoosters_ = nullptr;
    engine::GameObject* blackImg_ = nullptr;
    engine::GameObject* matchMakingLogo_ = nullptr;
    engine::Animator* foundAnimator_ = nullptr;
    engine::Text* searchTimeTxt_ = nullptr;
    furniture::WarningPopup* warningPopup_ = nullptr;
    engine::Button* cancelBtn_ = nullptr;
    std::string expiredMessage_ = "No rival was found in time. Try again!";

    // The search.
    std::string battleId_;
    platform::ValueMap player_, rival_;
    std::vector<std::int32_t> boosters_, freeBoosters_;
    std::string token_;
    bool hardMode_ = false;
    bool searchPending_ = false;  // to be sent as soon as the room is joined
    bool searchSent_ = false;
    bool found_ = false;
    bool refused_ = false;
    bool cancelling_ = false;
    bool leaving_ = false;

    RoomHandler handler_;
    engine::TaskHandle check_, cancelFallback_;
};

void registerMatchMaking(engine::Engine& engine);

}  // namespace game
