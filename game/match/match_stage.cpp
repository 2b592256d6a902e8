/*
 * Carries out what a match controller wants shown by changing scene objects; it decides no winner.
 * The layout's references come in first through readProperties, then setUp finds further objects
 * by name and caches the components that later calls use. Objects that were not found stay null
 * and are passed over. Seeing a button and being able to press it are two separate switches, set
 * by different methods. The reward counters are the part that runs over time, as tasks on the
 * owner, with the numbers they show kept in the stage.
 */
#include "game/match/match_stage.h"

#include <algorithm>
#include <cstdlib>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/component.h"
#include "engine/image.h"
#include "engine/properties.h"
#include "engine/sprite_renderer.h"
#include "engine/text.h"
#include "game/match/background_choice.h"
#include "game/match/clock_text.h"
#include "game/match/game_music_controller.h"
#include "game/match/hero_placement.h"
#include "game/match/match_outcome.h"
#include "game/state/records/hero_keys.h"

namespace game {

namespace {

// Extra power is designed as (255, 200, 0) on a scale where 1 is full intensity; drawn with the
// brightest channel at full, it keeps its hue: a warm gold over the hero's own colours.
constexpr engine::Color kExtraPowerTint = engine::rgb255(255, 200, 0);
constexpr engine::Color kNoTint{1, 1, 1, 1};

// Counted in characters as a player sees them, not in bytes.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, and these are skipped:
    // a two-byte letter such as C3 A9 adds one, not two.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void setActive(engine::GameObject* object, bool active) {
    if (object) object->setActive(active);
}

engine::AudioSource* audioOf(engine::GameObject* object) {
    return object ? object->getComponent<engine::AudioSource>() : nullptr;
}

void play(engine::AudioSource* source) {
    if (source) source->play();
}

// Long names first get the smaller font; a name still too wide for its box (16 characters
// reach the VS badge) is drawn smaller again until it fits.
void writeName(engine::Text* text, const std::string& name) {
    if (!text) return;
    // Nine characters keep the size the text already has, ten get 25. The limit is in characters,
    // so a name in a non-Latin script is not shrunk early for its extra bytes.
    if (characterCount(name) > 9) text->setFontSize(25);
    text->setShrinkToFit(true);
    text->setText(name);
}

}  // namespace

// Comes before setUp, which hides the pull button and takes the heroes' animators through the
// pointers filled here.
void MatchStage::readProperties(const engine::Properties& p) {
    p.ref("pullBtn", pullBtn_);
    p.read("backgrounds", backgrounds_);
    p.read("avatars", avatars_);
    p.read("pullBtnActive", pullBtnActive_);
    p.read("pullBtnDisActive", pullBtnDisActive_);
    p.ref("reverseTimeImage", reverseTimeImage_);
    p.ref("freezeTimeImage", freezeTimeImage_);
    p.ref("player", player_);
    p.ref("rival", rival_);
    p.ref("booster1", booster_[0]);
    p.ref("booster2", booster_[1]);
    p.ref("booster3", booster_[2]);
    p.ref("booster4", booster_[3]);
    p.read("introClip", introClip_);
    p.read("mainGameClip", mainGameClip_);
    p.ref("gameResultImage", gameResultImage_);
    p.ref("playerAvatar", playerAvatar_);
    p.ref("rivalAvatar", rivalAvatar_);
    p.ref("playerUsername", playerUsername_);
    p.ref("playerLevel", playerLevel_);
    p.ref("rivalUsername", rivalUsername_);
    p.ref("rivalLevel", rivalLevel_);
    p.ref("earnedXp", earnedXp_);
    p.ref("earnedCoin", earnedCoin_);
    p.ref("playerWinnerFlag", playerWinnerFlag_);
    p.ref("rivalWinnerFlag", rivalWinnerFlag_);
    p.ref("victoryTitle", victoryTitle_);
    p.ref("defeatTitle", defeatTitle_);
    p.ref("playAgainBtn", playAgainBtn_);
    p.ref("exitBtn", exitBtn_);
    p.ref("warningPopup", warningPopup_);
    p.ref("warningTitle", warningTitle_);
    p.ref("warningMessage", warningMessage_);
    p.ref("warningOkBtn", warningOkBtn_);
}

void MatchStage::registerOperations(engine::Component& owner) {
    owner.registerOperation("showRope", [this] { showRope(); });
    owner.registerOperation("hideRope", [this] { hideRope(); });
    // The handlers capture this, so the stage must stay at its address while the owner can still
    // fire them. Side and on are copied into each handler because this table is gone once the
    // method returns.
    const std::pair<const char*, std::pair<MatchSide, bool>> happy[] = {
        {"runPlayerHappy", {MatchSide::Player, true}},
        {"stopPlayerHappy", {MatchSide::Player, false}},
        {"runRivalHappy", {MatchSide::Rival, true}},
        {"stopRivalHappy", {MatchSide::Rival, false}}};
    for (const auto& [name, flag] : happy)
        owner.registerOperation(name, [this, side = flag.first, on = flag.second] {
            setHeroFlag(side, "isHappy", on);
        });
}

// Must run before setHeroFlag and setPoses are of use: they work through the two animators cached
// at the end and do nothing while those are null.
void MatchStage::setUp(engine::Component& owner) {
    clickSound_ = audioOf(owner.find("clickPlaySound"));
    winSound_ = audioOf(owner.find("winSound"));
    looseSound_ = audioOf(owner.find("looseSound"));
    counterSound_ = audioOf(owner.find("timerSound"));
    mainSound_ = owner.getComponent<engine::AudioSource>();
    // Needs mainSound_ from the line before; with a null source it returns silently.
    playIntroMusic();

    blackImg_ = owner.find("blackImg");
    setActive(blackImg_, false);
    rope_ = owner.find("Rope");
    if (engine::GameObject* music = owner.find("GameMusicController"))
        gameMusicController_ = music->getComponent<GameMusicController>();
    if (pullBtn_) {
        // Hidden and disabled separately: showUi brings the button back into view, but it takes no
        // press until setPullButtonActive(true).
        pullBtn_->gameObject().setActive(false);
        pullBtn_->setInteractable(false);
    }
    if (engine::GameObject* panel = owner.find("GameResultImage")) {
        // The animator is taken here so that showResultPanel can reach the hidden panel again
        // through it, without another search by name.
        gameResultAnimator_ = panel->getComponent<engine::Animator>();
        panel->setActive(false);
    }
    setActive(gameResultImage_, false);
    if (engine::GameObject* clock = owner.find("countDownText"))
        countDownText_ = clock->getComponent<engine::Text>();
    if (player_) playerAnimator_ = player_->getComponent<engine::Animator>();
    if (rival_) rivalAnimator_ = rival_->getComponent<engine::Animator>();
}

void MatchStage::chooseBackground(engine::Component& owner, std::int32_t level) {
    // With no backgrounds the index keeps its initial -1 and the scene's own picture stays.
    if (backgrounds_.empty()) return;
    chosenBackground_ = backgroundIndex(level, owner.random());
    // The choice knows nothing of the layout's list, so an index past its end falls back to the
    // first: with three backgrounds, 3 becomes 0.
    if (chosenBackground_ >= static_cast<int>(backgrounds_.size())) chosenBackground_ = 0;
    if (engine::GameObject* bg = owner.find("mainBackground")) {
        const std::string& sprite = backgrounds_[static_cast<std::size_t>(chosenBackground_)];
        // The object may draw through either component, so whichever is present gets the sprite.
        if (auto* image = bg->getComponent<engine::Image>()) image->setSprite(sprite);
        if (auto* sr = bg->getComponent<engine::SpriteRenderer>()) sr->setSprite(sprite);
    }
}

engine::GameObject* MatchStage::hero(MatchSide side) const {
    return side == MatchSide::Player ? player_ : rival_;
}

engine::Animator* MatchStage::animator(MatchSide side) const {
    return side == MatchSide::Player ? playerAnimator_ : rivalAnimator_;
}

void MatchStage::placeHero(MatchSide side, const std::string& key) {
    engine::GameObject* h = hero(side);
    if (!h || !heroIndex(key)) return;
    if (auto* a = h->getComponent<engine::Animator>()) a->setAnimationSet(key + "Animator");
    if (auto placement = heroPlacement(key)) {
        // Placements are written for the player's side. One at x 3 puts the rival at -3, with the
        // same height and scale; a placement without a scale leaves the hero's own.
        const float x = side == MatchSide::Rival ? -placement->position.x : placement->position.x;
        h->setPosition(x, placement->position.y);
        if (placement->scale) h->setScale(*placement->scale);
    }
}

void MatchStage::setHeroFlag(MatchSide side, const char* flag, bool value) {
    engine::Animator* a = animator(side);
    // A flag that arrives while the animator has no animation set is dropped, not kept for later.
    if (a && a->hasAnimationSet()) a->setBool(flag, value);
}

bool MatchStage::heroesAnimated() const {
    return playerAnimator_ && playerAnimator_->hasAnimationSet() && rivalAnimator_ &&
           rivalAnimator_->hasAnimationSet();
}

void MatchStage::setPoses(bool towardsPlayer) {
    if (!heroesAnimated()) return;
    // All four flags are written on each call, so one hero pulls while the other pushes and no
    // pose is left over from the opposite direction. This also overwrites the pulling pose
    // GameConnection sets on a tap.
    playerAnimator_->setBool("isPulling", towardsPlayer);
    playerAnimator_->setBool("isPushing", !towardsPlayer);
    rivalAnimator_->setBool("isPulling", !towardsPlayer);
    rivalAnimator_->setBool("isPushing", towardsPlayer);
}

void MatchStage::tintHero(MatchSide side, bool extraPower) {
    engine::GameObject* h = hero(side);
    if (!h) return;
    const engine::Color tint = extraPower ? kExtraPowerTint : kNoTint;
    // The colour replaces that of each sprite found, so ending the power sets them to plain white,
    // not to a colour they had earlier.
    for (auto* sprite : h->getComponentsInChildren<engine::SpriteRenderer>())
        sprite->setColor(tint);
}

// Changes visibility only; a booster that was disabled comes back into view still disabled.
void MatchStage::showUi() {
    for (engine::Button* b : booster_)
        if (b) b->gameObject().setActive(true);
    if (pullBtn_) pullBtn_->gameObject().setActive(true);
}

void MatchStage::hideUi() {
    for (engine::Button* b : booster_)
        if (b) b->gameObject().setActive(false);
    if (pullBtn_) pullBtn_->gameObject().setActive(false);
}

void MatchStage::showRope() {
    if (!rope_) return;
    // Object and renderer are switched together here and in hideRope, so neither one is left off
    // when the rope should show.
    rope_->setActive(true);
    if (auto* sprite = rope_->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(true);
}

void MatchStage::hideRope() {
    if (!rope_) return;
    rope_->setActive(false);
    if (auto* sprite = rope_->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
}

void MatchStage::hideBoosterButtons() {
    for (engine::Button* b : booster_) {
        if (!b) continue;
        b->gameObject().setActive(false);
        // Unlike hideUi this also blocks presses, so after showUi only the boosters given to
        // enableBoosterButton respond.
        b->setInteractable(false);
    }
}

bool MatchStage::enableBoosterButton(std::int32_t id, std::function<void()> onPress) {
    // Ids count from 0: id 0 is the layout's booster1 and id 3 its booster4.
    if (id < 0 || id > 3 || !booster_[id]) return false;
    booster_[id]->setInteractable(true);
    // Replaced, not added, because a button can be enabled again, as GameConnection::frameDropped
    // does; a second action would send the booster twice for one press.
    booster_[id]->onClick().replace(std::move(onPress));
    return true;
}

void MatchStage::useBoosterButton(std::int32_t id) {
    if (id < 0 || id > 3 || !booster_[id]) return;
    play(booster_[id]->getComponent<engine::AudioSource>());
    booster_[id]->setInteractable(false);
}

void MatchStage::disableAllButtons() {
    if (pullBtn_) pullBtn_->setInteractable(false);
    for (engine::Button* b : booster_)
        if (b) b->setInteractable(false);
}

void MatchStage::setPullButtonActive(bool interactable) {
    if (pullBtn_) pullBtn_->setInteractable(interactable);
}

void MatchStage::setPullButtonFace(bool active) {
    if (!pullBtn_) return;
    if (auto* image = pullBtn_->getComponent<engine::Image>())
        image->setSprite(active ? pullBtnActive_ : pullBtnDisActive_);
}

void MatchStage::setReverseMark(bool shown) {
    setActive(reverseTimeImage_, shown);
}

void MatchStage::spinReverseMark(float degrees) {
    // The turn is added to the current angle, so the caller scales it by frame time: -360 times
    // 1/60 s is -6 degrees a frame, one full turn a second.
    if (reverseTimeImage_ && reverseTimeImage_->activeSelf())
        reverseTimeImage_->setRotation(reverseTimeImage_->rotation() + degrees);
}

void MatchStage::setFreezeMark(bool shown) {
    setActive(freezeTimeImage_, shown);
}

void MatchStage::writeClock(std::int32_t seconds) {
    if (!countDownText_) return;
    countDownText_->setText(clockText(seconds));
    if (clockIsWarning(seconds)) countDownText_->setColor(kClockWarningColor);
}

void MatchStage::setDim(bool shown) {
    setActive(blackImg_, shown);
}

void MatchStage::playIntroMusic() {
    if (!mainSound_) return;
    mainSound_->setClip(introClip_);
    mainSound_->setLoop(true);
    mainSound_->play();
}

void MatchStage::playMatchMusic() {
    if (!mainSound_) return;
    mainSound_->setClip(mainGameClip_);
    mainSound_->setLoop(true);
    mainSound_->play();
}

void MatchStage::stopMusic() {
    if (mainSound_) mainSound_->stop();
}

void MatchStage::playPullSound() {
    play(audioOf(pullBtn_ ? &pullBtn_->gameObject() : nullptr));
}

void MatchStage::playClick() {
    play(clickSound_);
}

void MatchStage::fillResultSides(const ResultSides& sides) {
    // Avatars are listed in heroIndex order. An unknown hero, or one whose index lies past the
    // list, keeps the picture already there.
    if (auto index = heroIndex(sides.playerHero);
        index && playerAvatar_ && *index < static_cast<int>(avatars_.size()))
        playerAvatar_->setSprite(avatars_[static_cast<std::size_t>(*index)]);
    if (auto index = heroIndex(sides.rivalHero);
        index && rivalAvatar_ && *index < static_cast<int>(avatars_.size()))
        rivalAvatar_->setSprite(avatars_[static_cast<std::size_t>(*index)]);
    writeName(playerUsername_, sides.playerName);
    if (playerLevel_) playerLevel_->setText(sides.playerLevel);
    writeName(rivalUsername_, sides.rivalName);
    if (rivalLevel_) rivalLevel_->setText(sides.rivalLevel);
}

void MatchStage::showOutcome(const MatchOutcome& outcome) {
    // An empty optional is not the same as false: it leaves the flag as it stands, while false
    // hides it. The defeat title follows the same rule.
    if (outcome.playerFlag) setActive(playerWinnerFlag_, *outcome.playerFlag);
    setActive(rivalWinnerFlag_, outcome.rivalFlag);
    setActive(victoryTitle_, outcome.victoryTitle);
    if (outcome.defeatTitle) setActive(defeatTitle_, *outcome.defeatTitle);
    play(outcome.winSound ? winSound_ : looseSound_);
}

void MatchStage::showWinnerFlags(bool player, bool rival) {
    setActive(playerWinnerFlag_, player);
    setActive(rivalWinnerFlag_, rival);
}

void MatchStage::showResultPanel() {
    setActive(gameResultImage_, true);
    if (gameResultAnimator_) {
        // Undoes the hiding done in setUp before the flag is set, so isResult reaches an active
        // object.
        gameResultAnimator_->gameObject().setActive(true);
        gameResultAnimator_->setBool("isResult", true);
    }
}

void MatchStage::setPanelFlag(const char* flag) {
    if (gameResultAnimator_) gameResultAnimator_->setBool(flag, true);
}

void MatchStage::startCounters(engine::Component& owner, std::int32_t xp, std::int32_t coin,
                               CounterPace pace) {
    owner.startTask(counter(owner, xp, pace.xpStep, 1, true, false));
    // The increment is held at 1 or more: with 0 the count would stay at 0, never reach its
    // target, and the task would never end.
    owner.startTask(counter(owner, coin, pace.coinStep, std::max(pace.coinIncrement, 1),
                            pace.coinTextBeforeSound, true));
}

// The count follows the time since the counter began, not the number of frames: a step shorter
// than a frame (gold's 0.04 s at 60 Hz) would otherwise stretch the whole count. Steps that fall
// within one frame are shown together, with one sound.
engine::Task MatchStage::counter(engine::Component& owner, std::int32_t amount, double step,
                                 std::int32_t increment, bool textBeforeSound, bool coin) {
    // Bound to a member, so the number outlives the task. It is not reset: a later counter goes on
    // from it, and one with the same amount ends at once.
    std::int32_t& shown = coin ? coinShown_ : xpShown_;
    engine::Text* text = coin ? earnedCoin_ : earnedXp_;
    // Widened before abs because the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t target = std::abs(static_cast<std::int64_t>(amount));
    const std::int32_t sign = amount < 0 ? -1 : 1;
    const double startedAt = owner.time();
    // Compares sizes without sign, so losses count too. An amount of 0 never enters the loop: no
    // text is written and no sound plays.
    while (target > std::abs(static_cast<std::int64_t>(shown))) {
        co_await engine::nextFrame();
        // The small allowance keeps a step that is due exactly now from waiting a frame more.
        const auto due = static_cast<std::int64_t>((owner.time() - startedAt) / step + 1e-6);
        // For 250 gold in tens every 0.04 s: at 0.1 s two steps are due and 20 shows, at 1 s 25
        // steps give 250. The minimum stops an uneven amount such as 255 from showing 260.
        const std::int64_t count = std::min(target, due * increment);
        // Frames in which no new step fell due change nothing and stay silent.
        if (count <= std::abs(static_cast<std::int64_t>(shown))) continue;
        shown = static_cast<std::int32_t>(sign * count);
        if (!textBeforeSound) play(counterSound_);
        if (text) text->setText(std::to_string(shown));
        if (textBeforeSound) play(counterSound_);
    }
}

void MatchStage::showWarning(const std::string& title, const std::string& message,
                             std::function<void()> onOk) {
    setActive(warningPopup_, true);
    if (warningTitle_) warningTitle_->setText(title);
    if (warningMessage_) warningMessage_->setText(message);
    // Pressing OK does not close the popup by itself; the action passed in has to call
    // hideWarning.
    if (warningOkBtn_) warningOkBtn_->onClick().replace(std::move(onOk));
}

void MatchStage::hideWarning() {
    setActive(warningPopup_, false);
}

}  // namespace game
