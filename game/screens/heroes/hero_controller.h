// The hero page's controller (scene "Character"): one hero large, with its level, strength and
// the one action that fits it (select, buy, or upgrade with what the upgrade gives shown first),
// and the tutorial's last step, the free upgrade of the boy.
//
// The page is built once from the stored profile, hero list and tutorial flags and never
// changes its states in place: after a purchase or an upgrade it stores the new profile,
// fetches the hero list and builds itself again; after a selection or the tutorial's upgrade
// it goes to the main menu.
#pragma once

#include <cstdint>
#include <functional>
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

class HeroController : public engine::Component {
public:
    void showBuyHeroPopup();
    void cancelBuyHeroPopup();
    void showUpgradePopup(const std::string& heroId);
    void cancelUpgradePopup();
    void selectCharacter(const std::string& heroId);
    void buyCharacter(const std::string& heroId);
    void upgradeHero(const std::string& heroId);
    void loadHeros();
    void onSelectCharComplete();
    void obBuyCharComplete();
    void onUpgradeCharComplete();
    void onGetHerosComplete();
    void onTutorialStateSaved();
    void shopScece();
    void heroListScece();
    void warningOkBtnClick();

    // The hero the page shows (empty before set-up or when there is none).
    const Hero& hero() const { return hero_; }
    bool tutorialPending() const { return tutorialPending_; }

    void readProperties(const engine::Properties& p) override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    std::optional<Hero> chooseHero(const std::vector<Hero>& heros, const Player& player) const;
    void showHero();
    void setUpUpgradeButton();
    void placeStateWidget();
    void showTutorialSpeech(bool show);
    void showRefusal(const PurchaseRefusal& refusal);
    void leaveToHeroList();
    void closePopups();
    void onRefreshFailed(const std::string& message);
    void playEffect(const std::string& clip);
    void playFlash();
    // Runs `next` once the success flash has played out (at once when there is none).
    void afterFlash(std::function<void()> next);
    engine::Task waitForFlash(std::function<void()> next);
    bool beginLeaving();
    // A tap on an upgrade that is not on offer: the warning sound, and what it waits for (the
    // unlock bar, or the button itself) gives a little jump.
    void refuseUpgradeTap();
    engine::Task nudge(engine::GameObject* target);

    // Layout.
    engine::GameObject* UIBtn_ = nullptr;
    engine::GameObject* selectImage_ = nullptr;
    engine::GameObject* chosenImage_ = nullptr;
    engine::GameObject* buyWithCoin_ = nullptr;
    engine::GameObject* unlockImage_ = nullptr;
    engine::Image* heroAvatar_ = nullptr;
    engine::GameObject* heroFigure_ = nullptr;
    engine::Text* heroNameText_ = nullptr;
    engine::Text* heroPowerText_ = nullptr;
    engine::Text* heroStrength_ = nullptr;
    engine::Image* strengthBarFill_ = nullptr;
    float strengthBarFull_ = 40;
    engine::GameObject* unlockBarImage_ = nullptr;
    engine::GameObject* upgradeBtn_ = nullptr;
    std::vector<std::string> charSprites_;
    std::vector<std::string> upgradeBtnSprites_;
    std::string lockedImage_;
    engine::GameObject* panelImg_ = nullptr;
    engine::GameObject* tutorialPanelImg_ = nullptr;
    engine::GameObject* popUpBuyHeroObj_ = nullptr;
    engine::Text* popUpBuyHeroName_ = nullptr;
    engine::Image* popUpBuyHeroImage_ = nullptr;
    engine::Button* popUpBuyHeroBuyBtn_ = nullptr;
    engine::Button* popUpBuyHeroCancelBtn_ = nullptr;
    engine::GameObject* popUpUpgradeHeroObj_ = nullptr;
    engine::Text* popUpUpgradeHeroName_ = nullptr;
    engine::Image* popUpUpgradeHeroImage_ = nullptr;
    engine::Text* popUpUpgradeHeroPowerFrom_ = nullptr;
    engine::Text* popUpUpgradeHeroPowerTo_ = nullptr;
    engine::Text* popUpUpgradeHeroStrFrom_ = nullptr;
    engine::Text* popUpUpgradeHeroStrTo_ = nullptr;
    engine::Text* popUpUpgradeHeroDiff_ = nullptr;
    engine::Button* popUpUpgradeHeroBuyBtn_ = nullptr;
    engine::Button* popUpUpgradeHeroCancelBtn_ = nullptr;
    engine::GameObject* upgradeFlash_ = nullptr;
    float flashSeconds_ = 0.9f;
    std::string buyCharacterClip_ = "heroBuy";
    std::string popUpClip_ = "popUp";
    std::string upgradeCharClip_ = "heroUpgrade";
    engine::GameObject* generalSpeech_ = nullptr;

    // Found at set-up.
    SceneController* sceneController_ = nullptr;
    Player player_;
    Hero hero_;
    std::optional<LocalTutorialStateData> tutorialStateData_;
    bool tutorialPending_ = false;
    std::string upgradePriceText_;
    engine::TaskHandle nudge_;
    engine::GameObject* nudgeTarget_ = nullptr;
    engine::Vec2 nudgeRest_{1, 1};
    engine::Button* selectBtn_ = nullptr;
    double flashEnds_ = 0;
    bool leaving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
