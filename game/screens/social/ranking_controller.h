// The ranking screen (scene "Ranking"): the top players by level and experience, with flags
// on the first three rows and the player's own row highlighted, then the player's own place
// ("---" without one) and experience below. The controller sits on the list's content object,
// which the rows join in order. Leaves by Back (to the main menu) or the shop button.
#pragma once

#include "engine/component.h"
#include "game/screens/social/player_rows.h"
#include "game/screens/social/social_screen.h"
#include "game/state/local_state/save_records.h"

namespace engine {
class Text;
}

namespace game {

struct GetRankingResponse;

class RankingController : public engine::Component {
public:
    static constexpr int kTopRows = 50;

    void readProperties(const engine::Properties& p) override;
    void start() override;
    void onDestroy() override;

private:
    void show(const GetRankingResponse& reply);

    PlayerRowTemplates templates_;
    engine::Text* myUsernameText_ = nullptr;
    engine::Text* myRankText_ = nullptr;
    engine::Text* myXpText_ = nullptr;
    LocalPlayerData localPlayerData_;
    ScreenAlive alive_ = makeScreenAlive();
};

}  // namespace game
