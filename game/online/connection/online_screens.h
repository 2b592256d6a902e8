// What the main-room connection asks of the screens it routes between. The main menu, the
// matchmaking screen and the online match screen implement these beside engine::Component;
// the connection finds them in the open scene, and a screen that is not there is simply not
// called.
#pragma once

#include <memory>
#include <string>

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
    // The stored profile changed behind the menu (a result told after a join): show it.
    virtual void profileChanged() {}
    // Tells the player something in the menu's warning popup; false while the menu cannot
    // (not filled yet, another popup up), so that the caller tries again later.
    virtual bool showNotice(const std::string& /*title*/, const std::string& /*message*/) {
        return false;
    }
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
    // Whether a result of this battle id is the screen's own (an empty id: a server that names
    // none, taken as the screen's).
    virtual bool showsBattle(const std::string& /*battleId*/) const { return true; }
    // The server dropped one of this client's frames for its rate (room error 4008).
    virtual void frameDropped() {}
};

}  // namespace game
