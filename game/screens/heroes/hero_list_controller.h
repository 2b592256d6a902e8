// The hero list screen's controller (scene "SelectChar"): the seven heroes in their state for
// this player (selected, owned, for sale, locked by level), selecting and buying from here,
// each hero's page one tap away, and the tutorial's hero-list step.
//
// It works from the stored profile and hero list and asks the web API only to select or buy.
// It never stores the tutorial flags: the hero page finishes the hero-list step with its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/screens/heroes/hero_screen_kit.h"
#include "game/state/local_state/save_records.h"
#include "game/state/web_api/paying_request.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class SceneController;

class HeroListController : public engine::Component {
public:
    // The hand-over to the hero page: the id of the hero whose page opens next.
    inline static std::string selectedHeroId;

    void loadHeros(const std::vector<Hero>& heros, const Player& player);
    void goToHeroPage(const std::string& heroId);
    void showBuyHeroPopup(const std::string& heroKey, const std::string& heroId,
                          const std::string& price);
    void cancelPopupBuyHero();
    void selectCharacter(const std::string& heroId);
    void buyCharacter(const std::string& heroId);
    void onSelectCharComplete();
    void onBuyCharComplete();
    void shopScece();
    void mainScece();
    void warningOkBtnClick();

    std::int32_t speechState() const { return speechState_; }

    void readProperties(const engine::Properties& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    struct Slot {
        engine::GameObject* root = nullptr;
        engine::Button* portraitBtn = nullptr;
        engine::Image* portrait = nullptr;
        engine::GameObject* cover = nullptr;
    };
    Slot slotOf(int portraitIndex) const;
    void buildSlot(const Hero& hero, int index, const Player& player);
    // `button` (the slot's select button, if any) stays off until the reply.
    void sendSelect(const std::string& heroId, engine::Button* button);
    void stepTutorial();
    void showSpeech(const std::string& text);
    void showRefusal(const PurchaseRefusal& refusal);
    bool tutorialRunning() const;
    // Leaves once: a second press while the next screen loads does nothing.
    bool beginLeaving();
    void leaveToMainMenu();

    // Layout.
    std::array<engine::GameObject*, 7> slots_{};  // by portrait index
    std::vector<std::string> charSprites_;
    std::string lockedImage_;
    engine::GameObject* selectImage_ = nullptr;
    engine::GameObject* chosenImage_ = nullptr;
    engine::GameObject* buyWithCoin_ = nullptr;
    engine::GameObject* unlockImage_ = nullptr;
    engine::GameObject* panelImg_ = nullptr;
    engine::GameObject* tutorialPanelImg_ = nullptr;
    engine::GameObject* tutorialScrollPanelImg_ = nullptr;
    engine::GameObject* popUpBuyHeroObj_ = nullptr;
    engine::Text* popUpBuyHeroName_ = nullptr;
    engine::Image* popUpBuyHeroImage_ = nullptr;
    engine::Button* popUpBuyHeroBuyBtn_ = nullptr;
    engine::Button* popUpBuyHeroCancelBtn_ = nullptr;
    std::string buyCharacterClip_ = "heroBuy";
    std::string popUpClip_ = "popUp";
    engine::GameObject* generalSpeech_ = nullptr;

    // Found at set-up.
    SceneController* sceneController_ = nullptr;
    std::optional<LocalTutorialStateData> tutorialStateData_;
    std::int32_t speechState_ = 0;
    engine::Button* boyPortraitBtn_ = nullptr;
    bool leaving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
