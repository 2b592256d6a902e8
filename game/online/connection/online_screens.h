// What the main-room connection asks of the screens it routes between. The main menu, the
// matchmaking screen and the online match screen implement these beside engine::Component;
// the connection finds them in the open scene, and a screen that is not there is simply not
// called.
#pragma once

#include <memory>

#include "platform/room/value/value.h"

namespace platform {
class Room;
}

namespace game {

class MainMenuScreen {
public:
    virtual ~MainMenuScreen() = default;
    // The play button follows the main room: interactable only while it is there.
    virtual void setPlayerBtn(bool interactable) = 0;
};

class MatchMakingScreen {
public:
    virtual ~MatchMakingScreen() = default;
    // Every "match_making" reply: its top-level status and its data.
    virtual void matchMaking(bool status, const platform::ValueMap& data) = 0;
};

class OnlineMatchScreen {
public:
    virtual ~OnlineMatchScreen() = default;
    // The first "in_match" of a battle: attach the match handler (once).
    virtual void setOnMessageListener() = 0;
    // A running battle re-entered after a re-join: attach the match handler again.
    virtual void setAlwayOnMessageListener() = 0;
    // Tell the server this side is ready ("game_ready").
    virtual void waitForOthers() = 0;
    // The main room after each join.
    virtual void setMainRoom(std::shared_ptr<platform::Room> room) = 0;
    // The server's result is shown: the screen no longer needs the battle.
    virtual bool isMatchFinished() const { return false; }
    // The server dropped one of this client's frames for its rate (room error 4008).
    virtual void frameDropped() {}
};

}  // namespace game
