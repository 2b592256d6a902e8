// The profile screen (scene "Profile"): the player's name, level with its experience bar,
// victories, defeats, draws, power, heroes owned and hours played as the web API reports them,
// and the selected hero as an animated figure. The balances come from the stored profile at
// once; only a reply with status 200 fills the rest. Leaves by Back (main menu) or the shop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/component.h"
#include "game/screens/social/social_screen.h"
#include "game/state/local_state/save_records.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {

// The experience bar's width in percent of its track: xp / (level x 40) x 100, plus 5 when
// there is experience and 8 when there is none (so the empty bar still shows a sliver), in
// 32-bit floating point. Nothing below level 1, where there is no level to fill.
std::optional<float> xpBarWidth(std::int32_t level, std::int64_t xp);
// Hours played as the float's shortest decimal form and "h": 2.5 -> "2.5h".
std::string hoursText(float hours);

class ProfileController : public engine::Component {
public:
    void readProperties(const engine::Properties& p) override;
    void start() override;
    void onDestroy() override;

    void onReadPlayerDataComplete(std::optional<LocalPlayerData> stored);

private:
    void show(const Player& player);
    void showXpBar(float widthPercent);
    engine::Task loadAnimator(std::string resourceName);

    engine::Text* username_ = nullptr;
    engine::Text* level_ = nullptr;
    engine::Text* xp_ = nullptr;
    engine::Image* xpFillBar_ = nullptr;
    engine::Text* totalVictory_ = nullptr;
    engine::Text* totalDefeat_ = nullptr;
    engine::Text* totalDraw_ = nullptr;
    engine::Text* power_ = nullptr;
    engine::Text* unlockedHerosCount_ = nullptr;
    engine::Text* timePlayed_ = nullptr;
    engine::GameObject* friendRequestBtn_ = nullptr;
    engine::GameObject* profileCharacter_ = nullptr;
    std::string storedUsername_;
    ScreenAlive alive_ = makeScreenAlive();
};

}  // namespace game
