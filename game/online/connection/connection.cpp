/*
 * Keeps a connection to the game server and turns what the server says into screens, stored data
 * and notices. A per-frame loop pumps the room client, and the room's handler passes messages to
 * the open screen they concern or to the code for match status and finished results. A second loop
 * looks once a second whether the room is still there and connects anew when the stored login
 * allows it. The main room sits in a static beside the component, and a new client gets a higher
 * generation number, which its callbacks check so that events from an earlier client are dropped.
 */
#include "game/online/connection/connection.h"

#include <set>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/task.h"
#include "game/furniture/popup.h"
#include "game/online/connection/online_screens.h"
#include "game/online/connection/profile_refresh.h"
#include "game/online/room_messages/room_messages.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/local_state/local_temp_battle_data.h"
#include "game/state/local_state/player_battle_status.h"
#include "game/state/local_state/player_rewars_popup.h"
#include "game/state/navigation/scene_controller.h"
#include "game/state/navigation/scene_names.h"
#include "platform/ads/rewarded_video.h"
#include "platform/room/client/room_client.h"

namespace game {

namespace {

Connection*& instance() {
    static Connection* current = nullptr;
    return current;
}

std::shared_ptr<platform::Room>& mainRoom() {
    static std::shared_ptr<platform::Room> room;
    return room;
}

// The rewarded-video game id of the platform the game runs on: one for iOS, the other for
// Android and everything else.
const std::string& videoGameId() {
#if defined(__APPLE__) && defined(QUORVI_IOS)
    return Config::current().videoGameIdIos;
#else
    return Config::current().videoGameIdAndroid;
#endif
}

// Room protocol codes the reconnect policy answers to: the error of a join whose token the
// server does not know, and the close of a session that a new join of the account replaced.
constexpr int kRoomErrorBadToken = 4005;
constexpr int kCloseSessionReplaced = 4010;

}  // namespace

Connection* Connection::Instance() {
    return instance();
}

std::shared_ptr<platform::Room> Connection::getMainRoom() {
    return mainRoom();
}

void Connection::setMainRoom(std::shared_ptr<platform::Room> room) {
    mainRoom() = std::move(room);
}

Connection::Connection() : mainRoomName_(kMainRoomName) {}

Connection::~Connection() = default;

void Connection::awake() {
    if (!keepAsSingleton<Connection>()) return;
    instance() = this;
}

void Connection::start() {
    if (instance() != this) return;
    run_ = startTask(run());
}

engine::Task Connection::run() {
    sceneController_ = SceneController::Instance();
    setPlayButton(false);
    if (auto* video = platform::RewardedVideo::instance()) video->initialize(videoGameId(), false);
    if (!getMainRoom()) connectToServer();
    for (;;) {
        // The room client hands over its events only here, on the main thread.
        if (client_) client_->pump();
        showPendingNotices();
        co_await engine::nextFrame();
    }
}

// Both tasks run on this object, so they stop before it goes. The pointer is cleared only by its
// owner; a duplicate being destroyed must not wipe out the surviving one.
void Connection::onDestroy() {
    check_.stop();
    run_.stop();
    if (instance() == this) instance() = nullptr;
}

void Connection::onApplicationQuit() {
    if (instance() == this) leaveAndClose("QUITTTT");
}

void Connection::setPlayButton(bool interactable) {
    if (auto* menu = engine().findFirst<MainMenuScreen>()) menu->setPlayerBtn(interactable);
}

void Connection::connectToServer() {
    replaced_ = false;
    // The previous client goes now: keeping it would leave its socket open and let its late
    // close forget the room of its successor.
    if (client_) client_->close();
    // Callbacks keep the number they were made under. If an event of client 1 arrives after client
    // 2 was made, 1 no longer matches the current 2 and the event is dropped, so the new room
    // stays.
    const std::uint64_t generation = ++generation_;
    client_ = std::make_unique<platform::RoomClient>(Config::current().wsUrl);
    client_->onError([this, generation](const std::string& message) {
        if (!isCurrent(generation)) return;
        engine::logError(message);
        setMainRoom(nullptr);
    });
    client_->onClose([this, generation](int code) {
        if (isCurrent(generation)) onClientClosed(code);
    });
    client_->onOpen([generation, this] {
        if (isCurrent(generation)) engine::logInfo("Connection Open");
    });
    client_->connect();
    joinMainRoom();
}

void Connection::joinMainRoom() {
    const auto auth = LocalStorage::readAuthData();
    if (!auth || auth->token.empty()) return;
    if (auth->token == refusedToken_) {
        engine::logInfo("the stored login was refused by the game server; waiting for a new one");
        return;
    }
    auto room = client_->join(mainRoomName_, mainRoomJoinOptions(auth->token));
    // The room is published before the server has accepted the join, so a non-null main room does
    // not mean joined; isJoined() tells that.
    setMainRoom(room);
    check_.stop();
    check_ = startTask(connectionCheck());
    if (auto* match = engine().findFirst<OnlineMatchScreen>()) match->setMainRoom(room);
    watchRoom(room, false);
}

// The callbacks hold the room weakly because the room itself stores them: a shared pointer inside
// would keep it alive for good. With rejoin set, a join just records the session id, and an error
// leaves the main room in place.
void Connection::watchRoom(const std::shared_ptr<platform::Room>& room, bool rejoin) {
    const std::uint64_t generation = generation_;
    std::weak_ptr<platform::Room> weak = room;
    room->onReadyToConnect([this, generation, weak] {
        auto r = weak.lock();
        if (!r || !isCurrent(generation)) return;
        engine::logInfo("Ready to connect to room!");
        r->connect();
    });
    room->onError([this, generation, weak, rejoin](int code, const std::string& message) {
        if (!isCurrent(generation)) return;
        if (code == kRoomErrorFrameDropped) {
            // Only that frame is lost: the match screen offers a dropped booster again.
            engine::logWarning(message);
            if (auto* match = engine().findFirst<OnlineMatchScreen>()) match->frameDropped();
            return;
        }
        if (code == kRoomErrorBadToken) {
            // Reconnecting with the same token would be refused again, every second.
            const auto auth = LocalStorage::readAuthData();
            refusedToken_ = auth ? auth->token : std::string();
        }
        if (rejoin) {
            engine::logError(message);
            return;
        }
        // Another room may have taken its place by now, and that one must stay. If this room is
        // already gone, lock() gives null, which matches just an empty main room, so nothing is
        // lost.
        if (getMainRoom() == weak.lock()) setMainRoom(nullptr);
        engine::logError(message);
    });
    room->onJoined([this, generation, weak, rejoin] {
        auto r = weak.lock();
        if (!r || !isCurrent(generation)) return;
        mainRoomSessionId_ = r->sessionId();
        if (rejoin) {
            engine::logInfo("RE Joined room successfully with Session ID:" + mainRoomSessionId_);
            return;
        }
        engine::logInfo("Joined room successfully with Session ID:" + mainRoomSessionId_);
        // A fresh join also asks where the player stands; the answer comes back through
        // onMatchStatus, which can send them straight into a running battle.
        setPlayButton(true);
        r->send(getMatchStatusMessage());
    });
    attachHandler(room);
}

// Detaching first keeps a single handler, so a message is not acted on twice. The room is
// remembered along with the id because the main room may have changed by the time the handler is
// removed.
void Connection::attachHandler(const std::shared_ptr<platform::Room>& room) {
    detachHandler();
    const std::uint64_t generation = generation_;
    handlerRoom_ = room;
    handlerId_ = room->addMessageHandler([this, generation](const platform::ValueMap& message) {
        if (isCurrent(generation)) onMessage(message);
    });
}

void Connection::detachHandler() {
    if (handlerRoom_ && handlerId_) handlerRoom_->removeMessageHandler(*handlerId_);
    handlerRoom_.reset();
    handlerId_.reset();
}

// Waits before it looks, so a new join has a second to settle. When a reconnect is not allowed the
// loop goes on, and a new login is picked up on a later round.
engine::Task Connection::connectionCheck() {
    for (;;) {
        co_await engine::wait(1.0);
        if (auto room = getMainRoom()) {
            // A join still on its way is no connection yet: the play button waits for it.
            setPlayButton(room->isJoined());
            continue;
        }
        if (engine().scenes().activeSceneName() == scenes::kMainMenu) setPlayButton(false);
        // A screen opened since the takeover shows it too, until the player answers.
        if (replaced_) showReplacedNotice();
        if (!mayReconnect()) continue;
        // A join restarts this check (stopping this very task), so it ends here in that case.
        connectToServer();
    }
}

bool Connection::mayReconnect() const {
    if (replaced_) return false;
    const auto auth = LocalStorage::readAuthData();
    return auth && !auth->token.empty() && auth->token != refusedToken_;
}

void Connection::onClientClosed(int code) {
    setMainRoom(nullptr);
    // After other closes connectionCheck may connect again. After a takeover that would throw the
    // other device out, which could then do the same, back and forth; replaced_ holds it off until
    // the player confirms the popup.
    if (code != kCloseSessionReplaced) {
        engine::logInfo("Connection Closed");
        return;
    }
    engine::logWarning("Connection Closed: logged in on another device");
    replaced_ = true;
    showReplacedNotice();
}

// Called again on each round of the check while replaced_ is set, so a popup that is already up is
// left alone. Confirming it connects anew, and connectToServer clears the flag.
void Connection::showReplacedNotice() {
    auto* popup = findComponent<furniture::WarningPopup>("warningPopup");
    if (!popup || popup->isShown()) return;
    popup->show("Ooops!", "logged in on another device", [this] { connectToServer(); });
}

void Connection::onMessage(const platform::ValueMap& message) {
    const std::string* type = messageType(message);
    if (!type) return;
    if (*type == room_message_types::kMatchMaking) {
        auto* screen = engine().findFirst<MatchMakingScreen>();
        auto reply = readMatchMaking(message);
        if (screen && reply) screen->matchMaking(reply->status, reply->data);
    } else if (*type == room_message_types::kInMatch) {
        if (auto* match = engine().findFirst<OnlineMatchScreen>()) match->setOnMessageListener();
    } else if (*type == room_message_types::kMatchStatus) {
        onMatchStatus(message);
    } else if (*type == room_message_types::kMatchFinished) {
        onResultElsewhere(message);
    }
}

// insert() reports false for an id already in the set, so the same battle told twice gives true,
// then false. The set is static and outlives reconnects. An empty id cannot be told apart from
// another and counts as new.
bool Connection::firstTellingOf(const std::string& battleId) {
    static std::set<std::string> told;
    return battleId.empty() || told.insert(battleId).second;
}

// Takes in a result for a battle that the open match screen is not showing. The totals go into the
// stored profile at once, and the server's profile is requested after them to replace the
// estimate. A message that cannot be read leads to the refresh alone, and only when no match
// screen is open.
void Connection::onResultElsewhere(const platform::ValueMap& message) {
    const auto result = readMatchFinished(message);
    auto* match = engine().findFirst<OnlineMatchScreen>();
    if (!result) {
        if (!match) refreshStoredProfile();
        return;
    }
    // The match screen of that battle shows it itself.
    if (match && match->showsBattle(result->battleId)) return;
    if (!firstTellingOf(result->battleId)) return;
    engine::logInfo("A match result told after the match: " + result->battleId);
    if (auto stored = LocalStorage::readPlayerData()) {
        applyResultTotals(stored->player, *result);
        LocalStorage::savePlayerData([] {}, stored->player);
    }
    if (result->status != kResultCancelled && result->newLevel != -1) {
        PlayerRewarsPopup::IsShown() = true;
        PlayerRewarsPopup::NewLevel() = result->newLevel;
        for (const std::string& hero : result->newHeros)
            PlayerRewarsPopup::NewHeros().push_back(hero);
    }
    // The server's profile is the truth; the result's totals show until it comes.
    refreshStoredProfile();
    if (auto* menu = engine().findFirst<MainMenuScreen>()) menu->profileChanged();
    notices_.push_back(resultNotice(*result));
    showPendingNotices();
}

// A notice leaves the queue only when the menu took it; otherwise it stays at the front and run()
// tries again next frame. One is shown per call, oldest first.
void Connection::showPendingNotices() {
    if (notices_.empty()) return;
    auto* menu = engine().findFirst<MainMenuScreen>();
    if (menu && menu->showNotice(notices_.front().title, notices_.front().message))
        notices_.pop_front();
}

// Puts the player on the screen that fits the server's view of them: idle leads out of a match or
// a search, searching leads from the menu to matchmaking, and in battle either wakes the open
// match screen or loads the game scene.
void Connection::onMatchStatus(const platform::ValueMap& message) {
    const auto status = readMatchStatus(message);
    if (!status) return;
    if (!status->status) {
        engine::logInfo(status->message);
        return;
    }
    auto* match = engine().findFirst<OnlineMatchScreen>();
    auto* matchMaking = engine().findFirst<MatchMakingScreen>();
    auto* menu = engine().findFirst<MainMenuScreen>();
    auto* nav = sceneController_ ? sceneController_ : SceneController::Instance();
    switch (status->playerStatus) {
        case kPlayerIdle:
            // A shown result stays on screen; a battle that ended while this client was away
            // changed the profile on the server.
            if (match && match->isMatchFinished()) break;
            if (match) refreshStoredProfile();
            if ((match || matchMaking) && nav) nav->loadMainScene();
            break;
        case kPlayerSearching:
            if (match) {
                if (nav) nav->loadMainScene();
                break;
            }
            if (menu) {
                LocalTempBattleData::MainRoom() = getMainRoom();
                PlayerBattleStatus::IsMatchMakingAgain() = true;
                LocalTempBattleData::BattleId() = status->battleId;
                if (nav) nav->loadMatchMakingScene();
            }
            break;
        case kPlayerInBattle: {
            if (match) {
                // This handler stays attached: the next search's replies reach the matchmaking
                // screen through it.
                match->setAlwayOnMessageListener();
                match->waitForOthers();
                break;
            }
            if (!matchMaking && !menu) break;
            const BattleData& battle = *status->battleData;
            // The game scene is loaded last: the battle's data and the resume flag have to be in
            // place before its screen can pick them up.
            LocalTempBattleData::Time() = battle.time;
            player_ = battle.player.raw;
            rival_ = battle.rival.raw;
            LocalTempBattleData::Player() = player_;
            LocalTempBattleData::Rival() = rival_;
            LocalTempBattleData::BattleId() = battle.battleId;
            LocalTempBattleData::Boosters() = boostersAsInts(battle.player);
            LocalTempBattleData::MainRoom() = getMainRoom();
            PlayerBattleStatus::IsResumeGame() = true;
            if (nav) nav->loadGameScene();
            break;
        }
        default:
            break;
    }
}

// The handler goes first so that no further message of the room is acted on, and the leave is sent
// before its socket is closed. The main room pointer is kept; stopConnection clears it.
void Connection::leaveAndClose(const char* logLine) {
    detachHandler();
    LocalTempBattleData::ClearData();
    engine::logInfo(logLine);
    if (auto room = getMainRoom()) room->leave();
    if (client_) client_->close();
}

void Connection::disconnectFromServer() {
    leaveAndClose("DISCONNECT");
}

void Connection::stopConnection() {
    // With the check still running, the cleared room would look like a lost one and be joined
    // again within about a second.
    check_.stop();
    disconnectFromServer();
    setMainRoom(nullptr);
}

// Works on the present client with the session id of the last join; it neither makes a new client
// nor restarts check_.
void Connection::ReJoinRoom() {
    if (mainRoomSessionId_.empty()) {
        engine::logInfo("Cannot ReJoin without having a sessionId");
        return;
    }
    if (!client_) return;
    const auto auth = LocalStorage::readAuthData();
    // The server proves a re-join by the token as well as by the session id.
    auto room = client_->rejoin(mainRoomName_, mainRoomSessionId_,
                                mainRoomJoinOptions(auth ? auth->token : std::string()));
    setMainRoom(room);
    watchRoom(room, true);
}

}  // namespace game
