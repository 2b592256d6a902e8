/*
 * Shows the stored balances at once, then loads the friends page by page, each full page asking
 * for the next, and adds a row per friend. The invite button starts a task that builds the
 * invitation from the stored user name and passes it to the share sheet. The running row count
 * shown_ is shared by all pages, so places continue from one to the next.
 */
#include "game/screens/social/friends_controller.h"

#include "engine/button.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/task.h"
#include "game/furniture/sounds.h"
#include "game/rules/friends.h"
#include "game/state/config/config.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/endpoints.h"
#include "game/state/web_api/web_api.h"
#include "platform/share/share_sheet.h"

namespace game {

// The name goes in twice: as it is in the sentence, and escaped in the link, where a raw blank or
// "&" would break the query value.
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

    fetchPage(0);
}

void FriendsController::fetchPage(int page) {
    std::string path = endpoints::kFriends;
    // Pages count from 0 and the first is asked for without a number, so the second request
    // carries "?page=1".
    if (page > 0) path += "?page=" + std::to_string(page);
    // A later page that fails leaves the rows already shown; only an empty screen says so.
    fetchForScreen<GetFriendsResponse>(
        *this, alive_, path, [this, page](const GetFriendsResponse& reply) { show(reply, page); },
        page == 0 ? kFriendsLoadFailed : "");
}

void FriendsController::show(const GetFriendsResponse& reply, int page) {
    if (page == 0) {
        // Only the first page decides about the text; an empty later page just means the previous
        // one was the last.
        if (engine::GameObject* none = find("noFriendText")) none->setActive(reply.friends.empty());
    }
    engine::GameObject* list = find("scrollRect");
    if (!list) return;
    for (const Player& player : reply.friends)
        addPlayerRow(engine(), templates_, *list, player, {.place = ++shown_});
    // A full page may have more behind it. The cap stops a server that keeps sending full pages
    // from growing the list without end.
    if (static_cast<int>(reply.friends.size()) >= rules::kFriendsPage &&
        shown_ < rules::kMaxFriends)
        fetchPage(page + 1);
}

void FriendsController::OnInviteBtnClick() {
    furniture::playSound(engine(), furniture::kClickSound);
    startTask(ShareAddFriendsUrl(me_));
}

// The name is taken by value because the coroutine outlives the call that starts it; a reference
// could dangle after the first co_await.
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

// The page requests were handed alive_ together with callbacks that capture this, so it is given
// up as the screen goes.
void FriendsController::onDestroy() {
    alive_.reset();
}

}  // namespace game
