#include "game/screens/social/friends_controller.h"

#include "engine/button.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/task.h"
#include "game/furniture/sounds.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/endpoints.h"
#include "game/state/web_api/web_api.h"
#include "platform/share/share_sheet.h"

namespace game {

std::string invitationText(std::string_view username, std::string_view siteUrl) {
    std::string text(username);
    text += " want to be your friend in Quorvi game join in link below: ";
    text += "\n ";
    text += siteUrl;
    text += "/friends/add?ref=";
    text += endpoints::escapePathSegment(username);
    return text;
}

void FriendsController::readProperties(const engine::Properties& p) {
    templates_.read(p);
    p.ref("inviteBtn", inviteBtn_);
}

void FriendsController::start() {
    wireShopButton(*this);
    if (auto stored = LocalStorage::readPlayerData()) localPlayerData_ = *stored;
    showBalances(*this, localPlayerData_.player);
    me_ = localPlayerData_.player.username;
    if (inviteBtn_) inviteBtn_->onClick().replace([this] { OnInviteBtnClick(); });

    fetchForScreen<GetFriendsResponse>(
        *this, alive_, endpoints::kFriends,
        [this](const GetFriendsResponse& reply) { show(reply); }, kFriendsLoadFailed);
}

void FriendsController::show(const GetFriendsResponse& reply) {
    engine::GameObject* none = find("noFriendText");
    if (reply.friends.empty()) {
        if (none) none->setActive(true);
        return;
    }
    if (none) none->setActive(false);
    engine::GameObject* list = find("scrollRect");
    if (!list) return;
    int place = 0;
    for (const Player& player : reply.friends)
        addPlayerRow(engine(), templates_, *list, player, {.place = ++place});
}

void FriendsController::OnInviteBtnClick() {
    furniture::playSound(engine(), furniture::kClickSound);
    startTask(ShareAddFriendsUrl(me_));
}

engine::Task FriendsController::ShareAddFriendsUrl(std::string username) {
    co_await engine::endOfFrame();
    // A link without a name would invite to nobody's page.
    if (username.empty()) {
        engine::logWarning("no invitation without a user name: log in first");
        co_return;
    }
    auto sheet = platform::ShareSheet::instance();
    if (!sheet) {
        engine::logWarning("no share sheet on this device");
        co_return;
    }
    sheet->share(kInvitationSubject, invitationText(username, Config::current().webSiteUrl));
}

void FriendsController::onDestroy() {
    alive_.reset();
}

}  // namespace game
