// The main-room connection: keeps the game joined to the game server's "mainRoom" for the
// whole run, whatever screen is open.
//
// A kept singleton on an object of the main menu scene (a later main menu's copy removes
// itself). At its start it initialises the rewarded-video service and connects; it pumps the
// room client once per frame, joins with the stored login token, asks for the player's match
// status at every join and routes the player by it: back to the menu, into the matchmaking
// screen, or into a running battle. While the room is lost, a check once a second reconnects.
// Each reconnect closes the previous client, and events of any client but the current one are
// ignored, so a long time offline leaves no sockets or stray reconnects behind.
//
// The reconnect policy (mayReconnect): the check reconnects only with a stored login, never
// with a token the server refused (until a new login stores another), and never after the
// server closed the session with 4010 because the account joined from another device: the
// player is told "logged in on another device" and the connection waits for them to act (the
// popup's OK, or a new login, each of which calls connectToServer).
//
// A "match_finished" that no match screen of its battle is there to show (the server kept it
// while the game was away, or the battle was cancelled by a server restart) updates the stored
// profile and is told once, in the main menu's warning popup, as soon as a menu can show it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "game/online/connection/result_notice.h"
#include "platform/room/value/value.h"

namespace platform {
class Room;
class RoomClient;
}  // namespace platform

namespace game {

class SceneController;

class Connection : public engine::Component {
public:
    static Connection* Instance();

    // The current main room (joined or being joined), shared by every screen; null when lost.
    static std::shared_ptr<platform::Room> getMainRoom();
    static void setMainRoom(std::shared_ptr<platform::Room> room);

    // A new room client for Config.wsUrl, connected, and the main room joined on it. A
    // deliberate call (a login, the replaced-session popup's OK) lifts a 4010 hold.
    void connectToServer();
    // Leaves the main room and closes the client (the logout of the settings screen).
    void disconnectFromServer();
    // Disconnects and stops the reconnect check (the logout): nothing reconnects until the
    // next connectToServer, which a login calls.
    void stopConnection();
    // Re-joins "mainRoom" by the session id of the last join.
    void ReJoinRoom();
    // True the first time in this run for a battle id (and for every empty one): a result is
    // told once, however often the server delivers it.
    static bool firstTellingOf(const std::string& battleId);

    const std::string& mainRoomName() const { return mainRoomName_; }
    const std::string& mainRoomSessionId() const { return mainRoomSessionId_; }
    platform::RoomClient* client() const { return client_.get(); }
    // The participant maps of the last resumed battle.
    const platform::ValueMap& player() const { return player_; }
    const platform::ValueMap& rival() const { return rival_; }

    Connection();
    ~Connection() override;

    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationQuit() override;

private:
    engine::Task run();
    engine::Task connectionCheck();
    void joinMainRoom();
    void watchRoom(const std::shared_ptr<platform::Room>& room, bool rejoin);
    void attachHandler(const std::shared_ptr<platform::Room>& room);
    void detachHandler();
    void onMessage(const platform::ValueMap& message);
    void onMatchStatus(const platform::ValueMap& message);
    void onResultElsewhere(const platform::ValueMap& message);
    void showPendingNotices();
    void setPlayButton(bool interactable);
    void leaveAndClose(const char* logLine);
    bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
    bool mayReconnect() const;
    void onClientClosed(int code);
    void showReplacedNotice();

    std::unique_ptr<platform::RoomClient> client_;
    // Counts clients, so that late events of a replaced one are recognised and dropped.
    std::uint64_t generation_ = 0;
    std::string mainRoomName_;
    std::string mainRoomSessionId_;
    SceneController* sceneController_ = nullptr;
    engine::TaskHandle check_;
    engine::TaskHandle run_;
    // The reconnect policy's memory: the last token a join was refused for, and whether the
    // session was taken over by another device (close code 4010).
    std::string refusedToken_;
    bool replaced_ = false;
    std::shared_ptr<platform::Room> handlerRoom_;
    std::optional<std::uint64_t> handlerId_;
    platform::ValueMap player_;
    platform::ValueMap rival_;
    // Results told outside their match screen, waiting for the menu to show them.
    std::deque<ResultNotice> notices_;
};

}  // namespace game
