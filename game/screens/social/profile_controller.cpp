/*
 * Fills the profile screen in two stages: the stored profile gives the balances and the user name,
 * and that name is then used to ask the server for the full profile. The reply sets the texts,
 * sizes the experience bar and starts a task that loads the hero's figure. Texts and objects the
 * layout leaves out are skipped.
 */
#include "game/screens/social/profile_controller.h"

#include <algorithm>
#include <charconv>

#include "engine/animator.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/properties.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "engine/text.h"
#include "game/rules/levels.h"
#include "game/state/local_state/local_storage.h"
#include "game/state/records/hero_keys.h"
#include "game/state/records/responses.h"
#include "game/state/web_api/endpoints.h"
#include "game/state/web_api/web_api.h"

namespace game {

// At level 5, which needs 200 experience, 50 gives 25 + 5 = 30 and 0 gives 8. A full 200 gives
// 105, so the result can pass 100 and showXpBar has to clamp it. The level check also keeps the
// division away from a level that needs nothing.
std::optional<float> xpBarWidth(std::int32_t level, std::int64_t xp) {
    if (level < 1) return std::nullopt;
    const float needed = static_cast<float>(rules::levelFullXp(level));
    return static_cast<float>(xp) / needed * 100.0f + (xp != 0 ? 5.0f : 8.0f);
}

std::string hoursText(float hours) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, hours);
    if (error != std::errc()) return "0h";
    // to_chars writes no terminating zero, so the string is built from the two pointers.
    return std::string(buffer, end) + "h";
}

void ProfileController::readProperties(const engine::Properties& p) {
    p.ref("username", username_);
    p.ref("level", level_);
    p.ref("xp", xp_);
    p.ref("xpFillBar", xpFillBar_);
    p.ref("totalVictory", totalVictory_);
    p.ref("totalDefeat", totalDefeat_);
    p.ref("totalDraw", totalDraw_);
    p.ref("power", power_);
    p.ref("unlockedHerosCount", unlockedHerosCount_);
    p.ref("timePlayed", timePlayed_);
    p.ref("friendRequestBtn", friendRequestBtn_);
    p.ref("profileCharacter", profileCharacter_);
}

void ProfileController::start() {
    wireShopButton(*this);
    LocalStorage::readPlayerDataAsync(
        [this](std::optional<LocalPlayerData> stored) { onReadPlayerDataComplete(stored); });
}

void ProfileController::onReadPlayerDataComplete(std::optional<LocalPlayerData> stored) {
    if (!stored) {
        engine::logWarning("profile: no stored profile to show");
        return;
    }
    showBalances(*this, stored->player);
    // The name has to be kept before the request goes out, since show() compares the reply against
    // it.
    storedUsername_ = stored->player.username;
    fetchForScreen<ProfileResponse>(*this, alive_, endpoints::playerProfile(storedUsername_),
                                    [this](const ProfileResponse& reply) { show(reply.player); });
}

void ProfileController::show(const Player& p) {
    auto set = [](engine::Text* text, const std::string& value) {
        if (text) text->setText(value);
    };
    set(username_, p.username);
    set(level_, std::to_string(p.level));
    // Below level 1 both the experience text and the bar stay as the layout has them.
    if (auto width = xpBarWidth(p.level, p.xp)) {
        set(xp_, std::to_string(p.xp) + "/" + std::to_string(rules::levelFullXp(p.level)));
        showXpBar(*width);
    }
    set(totalVictory_, std::to_string(p.totalVictory));
    set(totalDefeat_, std::to_string(p.totalDefeat));
    set(totalDraw_, std::to_string(p.totalDraw));
    set(power_, std::to_string(p.power));
    set(unlockedHerosCount_, std::to_string(p.unlockedHerosCount));
    set(timePlayed_, hoursText(p.timePlayed));
    // A player cannot befriend themselves, so the button is hidden on their own profile.
    if (friendRequestBtn_) friendRequestBtn_->setActive(p.username != storedUsername_);
    // The resource name is built only from a hero key the game knows; with another name the figure
    // is left as it was.
    if (heroIndex(p.heroName)) startTask(loadAnimator(p.heroName + "Animator"));
}

// The fill is laid out on the left of its track at the track's full height; its width is the
// percentage of the track's, at most all of it.
void ProfileController::showXpBar(float widthPercent) {
    if (!xpFillBar_) return;
    engine::RectTransform* fill = xpFillBar_->gameObject().rect();
    engine::GameObject* track = xpFillBar_->gameObject().parent();
    if (!fill || !track || !track->rect()) return;
    const float trackWidth = track->rect()->size().x;
    // Both horizontal anchors sit at the left edge, so the size delta's x is the width itself,
    // while the vertical anchors span the track, so a y of 0 means full height. With the pivot on
    // the left the bar grows rightwards: 30 percent of a 400 wide track is 120.
    fill->setAnchors({0, 0}, {0, 1});
    fill->setPivot({0, 0.5f});
    fill->setSizeDelta({std::clamp(widthPercent / 100.0f, 0.0f, 1.0f) * trackWidth, 0});
    fill->setAnchoredPosition({0, 0});
}

engine::Task ProfileController::loadAnimator(std::string resourceName) {
    co_await engine::nextFrame();
    if (!profileCharacter_) co_return;
    auto* animator = profileCharacter_->getComponent<engine::Animator>();
    // The figure is switched on only after its animation set was accepted, so a failed load does
    // not reveal it.
    if (animator && animator->setAnimationSet(resourceName)) profileCharacter_->setActive(true);
}

void ProfileController::onDestroy() {
    alive_.reset();
}

}  // namespace game
