// Popups of the furniture. Each sits on a full-screen object laid out by its prefab: a dim
// child that catches every press behind it, and a "Frame" that scales in with the animation
// "alert" when the popup shows. While a popup is open the Back key belongs to it.
//
//     auto* warning = findComponent<furniture::WarningPopup>("warningPopup");
//     warning->show("Ooops!", reply.message);             // OK just closes it
//     warning->show("No Internet Connection!", text, [this] { retry(); });
//
//     auto* ask = findComponent<furniture::ConfirmPopup>("confirmPopup");
//     ask->ask("Do You Want To Quit Quorvi?", "", {"Yes", [this] { quit(); }}, {"No", {}});
//
// Each show or ask replaces the handlers of the one before. A button press plays the click
// sound, closes the popup and then runs its handler (which may open the popup again).
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"

namespace engine {
class Animator;
class Button;
class RectTransform;
class Text;
}  // namespace engine

namespace game::furniture {

class Popup : public engine::Component {
public:
    bool isShown() const;
    // Closes without running any handler.
    void hide();
    // The Back key while this is the topmost open popup (the furniture's arbiter calls it).
    virtual void onBackKey() = 0;

    void awake() override { bind(); }
    void update() override;

protected:
    // Finds the parts (once). The popup's object is usually inactive in the layout, so its
    // awake comes only with the first show: every entry point binds first.
    virtual void bind();
    // Shows the popup with its "alert" animation; the caller has set the texts.
    void open(const std::string& title, const std::string& message);
    // Click sound, close, then the handler.
    void closeAndRun(const std::function<void()>& handler);
    engine::Button* button(const char* name) const;
    static void setLabel(engine::Button* button, const std::string& label);

private:
    engine::Text* title_ = nullptr;
    engine::Text* titleShadow_ = nullptr;
    float titleSize_ = 54;
    engine::Text* message_ = nullptr;
    engine::Animator* animator_ = nullptr;
    engine::RectTransform* frame_ = nullptr;
    float frameHeight_ = 0;
    bool bound_ = false;
};

// Title, message, one OK button (prefab "warningPopup").
class WarningPopup : public Popup {
public:
    void show(const std::string& title, const std::string& message,
              std::function<void()> onOk = {});
    // The label of the OK button until the next call ("OK" in the prefab).
    void setOkLabel(const std::string& label);
    // What Back does while the popup is up, until the next show: by default the OK's action;
    // a handler here runs instead and leaves the popup open (start-up offers the quit dialog).
    void onBack(std::function<void()> handler);
    engine::Button* okButton() {
        bind();
        return ok_;
    }
    void onBackKey() override;

protected:
    void bind() override;

private:
    engine::Button* ok_ = nullptr;
    std::function<void()> onOk_;
    std::function<void()> onBack_;
};

// Title, message and two buttons (prefab "confirmPopup"): yes on the right, cancel on the left.
class ConfirmPopup : public Popup {
public:
    struct Choice {
        std::string label;
        std::function<void()> action;
    };
    // A destructive yes (log out, quit) wears the danger colour; cancel is never red.
    enum class Tone { Confirm, Destructive };
    void ask(const std::string& title, const std::string& message, Choice yes, Choice cancel,
             Tone tone = Tone::Confirm);
    engine::Button* yesButton() {
        bind();
        return yes_;
    }
    engine::Button* cancelButton() {
        bind();
        return cancel_;
    }
    // Back is the cancel button.
    void onBackKey() override;

protected:
    void bind() override;

private:
    engine::Button* yes_ = nullptr;
    engine::Button* cancel_ = nullptr;
    std::string yesSprite_;
    std::function<void()> onYes_;
    std::function<void()> onCancel_;
};

// The dim panel behind a screen's own popups (prefab "dimPanel"): fades in when shown.
class DimPanel : public engine::Component {
public:
    void show();
    void hide();
    bool isShown() const;
};

}  // namespace game::furniture
