// The friends screen (scene "Friends"): the player's friends as rows under "scrollRect", read
// from the server a page at a time until a page comes back short, or
// "noFriendText" when there are none, and the invite button that hands an invitation with a
// link to the web site's invitation page to the device's share sheet. Leaves by Back (to the
// main menu) or the shop button.
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "game/screens/social/player_rows.h"
#include "game/screens/social/social_screen.h"
#include "game/state/local_state/save_records.h"

namespace engine {
class Button;
}

namespace game {

struct GetFriendsResponse;

inline constexpr const char* kInvitationSubject = "Be my friend";
// A list that could not be loaded (no connection, or a reply the game cannot read) says so
// rather than looking like a player without friends.
inline constexpr const char* kFriendsLoadFailed =
    "Your friends could not be loaded. Check your connection and try again.";

// The invitation: the user name, the sentence, a line break and a blank, then the link to the
// site's invitation page with the name percent-encoded as its "ref".
std::string invitationText(std::string_view username, std::string_view siteUrl);

class FriendsController : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;
    void onDestroy() override;

    void OnInviteBtnClick();
    const std::string& me() const { return me_; }

private:
    void fetchPage(int page);
    void show(const GetFriendsResponse& reply, int page);
    engine::Task ShareAddFriendsUrl(std::string username);

    PlayerRowTemplates templates_;
    engine::Button* inviteBtn_ = nullptr;
    LocalPlayerData localPlayerData_;
    std::string me_;
    int shown_ = 0;
    ScreenAlive alive_ = makeScreenAlive();
};

}  // namespace game
