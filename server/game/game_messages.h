#pragma once
// The room messages and protocol frames the game server writes, each value in the exact wire
// type the clients read (bytes, doubles, number strings), and the frames around them.

#include <string>
#include <string_view>

#include "platform/room/value/value.h"
#include "server/game/battle.h"
#include "server/game/game_store.h"

namespace server::online::messages {

platform::ValueMap participant(const Fighter& fighter, int team);

platform::Value matchStatusIdle();
platform::Value matchStatusSearching(const std::string& battleId);
// Seen from the asking side: "player" is always the receiver's own.
platform::Value matchStatusInBattle(const Battle& battle, int team);

platform::Value matchMakingRefused(int code, std::string_view message);
platform::Value matchMakingWaiting(const std::string& battleId);
platform::Value matchMakingFound(const Battle& battle, int team);

platform::Value inMatchBooster(int booster, const std::string& playerId);
platform::Value gameReady();
platform::Value leftTheMatch();

// "status" of "match_finished", and the "winnerTeam" of a battle that has no winner.
inline constexpr int resultPlayed = 0;
inline constexpr int resultCancelled = 1;
inline constexpr int noWinner = 3;

// The result as the given side sees it; rivalLevel is the rival's level after the battle.
platform::Value matchFinished(const Battle& battle, int team, const RecordedResult& mine,
                              int rivalLevel, int earnedXp, int earnedCoin);
// A battle settled without a result after a restart, told to one of its players.
platform::Value matchCancelled(const CancelledBattle& battle);

// Encoded frames.
std::string msgFrame(const platform::Value& message);
// The hot path: a tap's echo is the same bytes every time but for the rope's eight and the
// clock's four (the whole seconds left, which the clients' clocks follow).
std::string inMatchFrame(double ropePosition, int secondsLeft);
// The same into a buffer the caller keeps, so that a tap's echo allocates nothing.
std::string_view inMatchFrame(double ropePosition, int secondsLeft, std::string& into);
const std::string& gameReadyFrame();
std::string joinedFrame(const std::string& sessionId, bool rejoined);
std::string errorFrame(int code, std::string_view message);
// The room state as one session sees it: the battle it is in, if any.
std::string stateFrame(const std::string& battleId);
std::string leftFrame();
// Where the session goes on: another node's room address.
std::string redirectFrame(const std::string& url);

}  // namespace server::online::messages
