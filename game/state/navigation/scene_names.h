// The names of the game's scenes, one per screen.
#pragma once

#include <array>
#include <string_view>

namespace game::scenes {

// `inline` gives all including files the same object rather than a copy each.
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kShop = "Shop";
inline constexpr const char* kGameTraining = "GameTraining";
inline constexpr const char* kMatchMaking = "MatchMaking";
inline constexpr const char* kSelectChar = "SelectChar";
inline constexpr const char* kCharacter = "Character";
inline constexpr const char* kRanking = "Ranking";
inline constexpr const char* kSetting = "Setting";
inline constexpr const char* kFriends = "Friends";
inline constexpr const char* kProfile = "Profile";
inline constexpr const char* kGameLoading = "GameLoading";
inline constexpr const char* kGame = "Game";
inline constexpr const char* kGameWithBot = "GameWithBot";
inline constexpr const char* kAuth = "Auth";
inline constexpr const char* kFirstLoading = "FirstLoading";

// Holds a view of each name above, so a new scene needs an entry here as well as a constant. The
// size is fixed at 15: a sixteenth entry fails to compile until it is raised, while a size larger
// than the list would leave empty views at the end.
inline constexpr std::array<std::string_view, 15> kAll = {
    kMainMenu,    kShop,    kGameTraining, kMatchMaking, kSelectChar,
    kCharacter,   kRanking, kSetting,      kFriends,     kProfile,
    kGameLoading, kGame,    kGameWithBot,  kAuth,        kFirstLoading};

}  // namespace game::scenes
