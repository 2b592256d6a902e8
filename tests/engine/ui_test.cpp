// UI: rect layout, buttons and their handler lists, presses through the input path, input
// fields, scroll views, key mappings and what the draw list shows.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/rect_transform.h"
#include "engine/scroll_view.h"
#include "engine/text.h"
#include "temp_content.h"

namespace {

using engine::Harness;
using engine::RectF;
using engine::Vec2;

// Checks position and size separately with non-fatal expectations, so one failing rectangle
// reports each wrong edge. The tolerance of a thousandth absorbs float rounding in the anchor and
// scale arithmetic.
void expectRect(RectF actual, RectF expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.w, expected.w, 1e-3);
    EXPECT_NEAR(actual.h, expected.h, 1e-3);
}

TEST(RectLayout, AnchorsOffsetsPivotAndScaleGiveTheScreenRect) {
    // Anchors are fractions of the parent and offsets are added to them with y pointing up, while
    // the expected rectangle has y pointing down. For "insets" on a 1920 by 1080 screen the
    // corners are (10, 20) and (1890, 1040), so the size is 1880 by 1020 and the top lies at 1080
    // - 1040 = 40.
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, offsetMin, offsetMax, pivot;
        float scale;
        RectF screen;  // y down from the top-left
    };
    // The two scaled cases show that the pivot stays put. The centred 200 by 100 box doubles about
    // (960, 540) to 400 by 200 at (760, 440). The corner box halves about the bottom-left of the
    // screen, so it is 50 high and its top is at 1080 - 50 = 1030.
    const Case cases[] = {
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, 1, {0, 0, 1920, 1080}},
        {"insets", {0, 0}, {1, 1}, {10, 20}, {-30, -40}, {0.5f, 0.5f}, 1, {10, 40, 1880, 1020}},
        {"centred box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {-100, -50},
         {100, 50},
         {0.5f, 0.5f},
         1,
         {860, 490, 200, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {0, 0}, 1, {0, 980, 200, 100}},
        {"top strip", {0, 1}, {1, 1}, {0, -120}, {0, 0}, {0.5f, 1}, 1, {0, 0, 1920, 120}},
        {"right edge pulled in",
         {0, 0},
         {1, 1},
         {0, 0},
         {-35, 0},
         {0.5f, 0.5f},
         1,
         {0, 0, 1885, 1080}},
        {"scaled about the pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {-100, -50},
         {100, 50},
         {0.5f, 0.5f},
         2,
         {760, 440, 400, 200}},
        {"scaled about a corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 100},
         {0, 0},
         0.5f,
         {0, 1030, 50, 50}},
    };
    // Each case gets its own harness, so no object or scale carries over, and the trace puts the
    // case name into a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness game;
        auto& o = game.engine().createObject("o");
        auto& r = o.addRect();
        r.setAnchors(c.anchorMin, c.anchorMax);
        r.setPivot(c.pivot);
        r.setOffsetMin(c.offsetMin);
        r.setOffsetMax(c.offsetMax);
        o.setScale(c.scale);
        expectRect(r.screenRect(), c.screen);
    }
}

TEST(RectLayout, ChildrenLayOutInsideTheirParentAndItsScale) {
    Harness game;
    auto& panel = game.engine().createObject("panel");
    // Centred on 1920 by 1080, the panel covers x 560 to 1360 and y 340 to 740. The expected title
    // rectangles below are measured from these edges.
    panel.addRect().place({0.5f, 0.5f}, {0, 0}, {800, 400});
    auto& title = game.engine().createObject("title", &panel);
    auto& tr = title.addRect();
    tr.setAnchors({0, 1}, {1, 1});
    tr.setPivot({0.5f, 1});
    // On an axis where the anchors are apart, the size delta is added to the parent's size: 800 -
    // 40 = 760 wide. Vertically the anchors coincide, so 80 is the height itself. With the pivot
    // on the top edge, the position of -10 puts the title's top at 340 + 10 = 350.
    tr.setSizeDelta({-40, 80});
    tr.setAnchoredPosition({0, -10});
    expectRect(tr.screenRect(), {580, 350, 760, 80});
    EXPECT_EQ(tr.size(), (Vec2{760, 80}));
    EXPECT_EQ(title.position().y, -10) << "a UI object's position is its anchored position";

    // At half scale the panel covers x 760 to 1160 from y 440. The title's gap of 10 below the
    // panel's top shrinks to 5, giving 445, and its size becomes 380 by 40. Moving it to -20 makes
    // the gap 10 on screen, giving 450.
    panel.setScale(0.5f);  // popping in: the whole panel shrinks about its centre
    expectRect(tr.screenRect(), {770, 445, 380, 40});
    title.setPosition(0, -20);
    expectRect(tr.screenRect(), {770, 450, 380, 40});
}

// Covers the handler list on its own, without a scene: handlers run in the order they were added,
// replace leaves just the new one, and invoking an empty list does nothing.
TEST(ButtonHandlers, AddRemoveAllReplaceInOrder) {
    engine::Event<> click;
    std::vector<int> calls;
    click.add([&] { calls.push_back(1); });
    click.add([&] { calls.push_back(2); });
    click.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    click.replace([&] { calls.push_back(3); });
    click.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    click.removeAll();
    click.invoke();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(click.empty());

    // A handler that rebinds the button (popups do) stops the old list; one added during the
    // call waits for the next click.
    calls.clear();
    // The list is empty here after removeAll. The first invoke records 1 and swaps the list, so
    // the second handler, still due in that same call, must not record 2. The second invoke runs
    // the replacement and records 9.
    click.add([&] {
        calls.push_back(1);
        click.replace([&] { calls.push_back(9); });
    });
    click.add([&] { calls.push_back(2); });
    click.invoke();
    click.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 9}));
    calls.clear();
    // Here the handler grows the list it is being called from. The new handler must not run in the
    // same invoke, or the calls would read 1, 2.
    click.replace([&] {
        calls.push_back(1);
        click.add([&] { calls.push_back(2); });
    });
    click.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

// Sibling order matters in this scene, since later siblings lie on top: blackImg covers the
// buttons, and popup comes after it so that okBtn stays reachable. The popup spans screen y 40 to
// 440 and pullBtn starts at 440, so it is the full-screen blackImg that blocks pullBtn, not the
// popup.
const char* kButtons = R"({
  "keys": { "Space": "pullBtn", "Back": "backBtn" },
  "objects": [
    { "name": "Canvas", "rect": { "stretch": true }, "children": [
        { "name": "pullBtn", "rect": { "anchor": [0.5, 0.5], "size": [200, 200] },
          "components": [ { "type": "Image", "color": [1, 1, 1, 1] }, { "type": "Button" } ],
          "children": [ { "name": "Label", "rect": { "stretch": true }, "components": [ { "type": "Text", "text": "PULL" } ] } ] },
        { "name": "backBtn", "rect": { "anchor": [0, 1], "pivot": [0, 1], "size": [100, 100] },
          "components": [ { "type": "Image" }, { "type": "Button" } ] },
        { "name": "offBtn", "rect": { "anchor": [1, 1], "pivot": [1, 1], "size": [100, 100] },
          "components": [ { "type": "Image" }, { "type": "Button", "interactable": false } ] },
        { "name": "hiddenBtn", "active": false, "rect": { "anchor": [1, 0], "pivot": [1, 0], "size": [100, 100] },
          "components": [ { "type": "Image" }, { "type": "Button" } ] },
        { "name": "blackImg", "active": false, "rect": { "stretch": true },
          "components": [ { "type": "Image", "color": [0, 0, 0, 0.6] } ] },
        { "name": "popup", "active": false, "rect": { "anchor": [0.5, 0.5], "size": [600, 400], "position": [0, 300] },
          "components": [ { "type": "Image" }, { "type": "CanvasGroup" } ],
          "children": [ { "name": "okBtn", "rect": { "size": [200, 80] }, "components": [ { "type": "Image" }, { "type": "Button" } ] } ] },
        { "name": "nameField", "rect": { "anchor": [0.5, 0], "pivot": [0.5, 0], "size": [600, 100], "position": [0, 20] },
          "components": [ { "type": "Image" }, { "type": "InputField", "placeholder": "Name", "characterLimit": 5 } ] },
        { "name": "passField", "rect": { "anchor": [0.5, 0], "pivot": [0.5, 0], "size": [600, 100], "position": [0, 140] },
          "components": [ { "type": "Image" }, { "type": "InputField", "masked": true } ] }
    ] }
  ]
})";

// Opens the button scene and records the name of each button whose click handler runs, in order,
// so a test can check both who was clicked and that nobody else was.
class Presses : public ::testing::Test {
protected:
    Presses() : game({.extraContent = {content.root()}}) {}
    void SetUp() override {
        content.scene("Buttons", kButtons);
        ASSERT_TRUE(game.open("Buttons"));
        // The list includes hiddenBtn and okBtn, which start out inactive, so the lookup has to
        // reach inactive objects too. The name is captured by value because the handlers run long
        // after the loop variable is gone.
        for (const char* name : {"pullBtn", "backBtn", "offBtn", "hiddenBtn", "okBtn"}) {
            std::string n = name;
            game.find<engine::Button>(name)->onClick().add([this, n] { clicks.push_back(n); });
        }
    }
    // Must be declared before the harness: members are constructed in declaration order, and the
    // harness takes this content's root path in its constructor.
    enginetest::TempContent content;
    Harness game;
    std::vector<std::string> clicks;
};

// The result of press tells whether the press reached its target, which is separate from whether a
// click handler ran. That is why the test checks both the result and the recorded clicks.
TEST_F(Presses, OnlyShownInteractableUncoveredButtonsClick) {
    EXPECT_TRUE(game.press("pullBtn"));
    EXPECT_TRUE(game.press("Label")) << "a press on a child reaches its button";
    EXPECT_EQ(clicks, (std::vector<std::string>{"pullBtn", "pullBtn"}));

    EXPECT_TRUE(game.press("offBtn"));  // reached, but not interactable
    EXPECT_FALSE(game.press("hiddenBtn"));
    EXPECT_EQ(clicks.size(), 2u);
    // Enabling the button adds the third click and okBtn later adds the fourth, which is what the
    // final count of 4 rests on.
    game.find<engine::Button>("offBtn")->setInteractable(true);
    game.press("offBtn");
    EXPECT_EQ(clicks.back(), "offBtn");

    // A popup over its dim panel: what lies behind cannot be pressed.
    game.object("blackImg")->setActive(true);
    game.object("popup")->setActive(true);
    EXPECT_FALSE(game.press("pullBtn"));
    EXPECT_TRUE(game.press("okBtn"));
    EXPECT_EQ(clicks.back(), "okBtn");
    // Turning off the group on the popup also disables the button inside it, although okBtn's own
    // interactable flag is untouched. The count staying at 4 shows that the last press ran no
    // handler.
    game.find<engine::CanvasGroup>("popup")->setInteractable(false);
    game.press("okBtn");
    EXPECT_EQ(clicks.size(), 4u);
}

TEST_F(Presses, AHeldButtonLooksPressedAndClicksOnlyWhenReleasedOnIt) {
    game.pointerDown("pullBtn");
    EXPECT_TRUE(game.find<engine::Button>("pullBtn")->pressed());
    // The pull button is found in the draw list by its width of 200; okBtn is equally wide but
    // sits in the inactive popup. The image is plain white, so a red value below 1 can come only
    // from the pressed tint.
    bool darker = false;
    for (const auto& c : game.drawList().commands)
        if (auto* r = std::get_if<engine::DrawRect>(&c); r && r->rect.w == 200)
            darker = r->color.r < 1;
    EXPECT_TRUE(darker);
    EXPECT_TRUE(clicks.empty());
    game.pointerUp();
    EXPECT_EQ(clicks, std::vector<std::string>{"pullBtn"});
    EXPECT_FALSE(game.find<engine::Button>("pullBtn")->pressed());

    game.pointerDown("pullBtn");
    // The point (5, 5) is far from the pull button, whose left edge is at x 860. The count staying
    // at 1 also shows that no other recorded button takes the release as its click.
    game.pointerMoveTo({5, 5});
    game.pointerUp();
    EXPECT_EQ(clicks.size(), 1u) << "released elsewhere: no click";
}

// The scene's "keys" table links Space to pullBtn and Back to backBtn. A mapped key obeys the same
// conditions as a pointer press, so an inactive button and a non-interactable one both ignore
// their keys, and the count stays at 2.
TEST_F(Presses, MappedKeysClickTheirButtonsUnderTheSameRules) {
    game.key(engine::Key::Space);
    game.back();
    EXPECT_EQ(clicks, (std::vector<std::string>{"pullBtn", "backBtn"}));
    game.object("pullBtn")->setActive(false);
    game.key(engine::Key::Space);
    game.find<engine::Button>("backBtn")->setInteractable(false);
    game.back();
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Presses, InputFieldsTakeTextWhileFocused) {
    auto* name = game.find<engine::InputField>("nameField");
    std::vector<std::string> changes;
    // Collects one entry per change of the text, not per character: typing "Alix" in one call
    // gives a single entry. The list checked at the end therefore also shows that the unfocused
    // typing and the Space key changed nothing.
    name->onValueChanged().add([&](const std::string& t) { changes.push_back(t); });
    game.type("lost");  // not focused yet
    EXPECT_EQ(name->text(), "");
    game.press("nameField");
    EXPECT_TRUE(name->focused());
    // Four characters survive from this input, leaving room for one of the limit of 5. The next
    // call therefore keeps just the first é, and the result is five characters but six bytes in
    // UTF-8.
    game.type("Al\tix\xff\xc3");  // control characters and broken UTF-8 are dropped
    game.type("éé");              // cut at five characters, not five bytes
    EXPECT_EQ(name->text(), "Alixé");
    // Backspace has to remove the whole é, which is two bytes. Dropping a single byte would leave
    // broken UTF-8 behind instead of "Alix".
    game.key(engine::Key::Backspace);
    EXPECT_EQ(name->text(), "Alix");
    game.key(engine::Key::Space);  // a mapped key while typing does not press the button
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(changes, (std::vector<std::string>{"Alix", "Alixé", "Alix"}));

    // Pressing another field moves the focus, so the typing that follows goes to passField alone.
    // The field keeps the real text, and masking applies just to what is drawn: one asterisk per
    // character.
    game.press("passField");
    EXPECT_FALSE(name->focused());
    game.type("s3cr");
    EXPECT_EQ(game.text("passField"), "s3cr");
    auto texts = game.shownTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "****"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "s3cr"), texts.end())
        << "masked text is never drawn";

    std::string submitted;
    game.find<engine::InputField>("passField")->onSubmit().add([&](const std::string& t) {
        submitted = t;
    });
    // Enter hands the real text, not the asterisks, to the submit handler and also ends the focus.
    game.key(engine::Key::Enter);
    EXPECT_EQ(submitted, "s3cr");
    EXPECT_FALSE(game.find<engine::InputField>("passField")->focused());
}

TEST_F(Presses, TheCaretBlinksWhileFocused) {
    auto* field = game.find<engine::InputField>("nameField");
    EXPECT_FALSE(field->caretVisible());
    game.press("nameField");
    // Eight samples a quarter of a second apart cover two seconds. The test asks only that both
    // states turn up, so it does not depend on the exact blink period or on which state comes
    // first.
    std::vector<bool> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(field->caretVisible());
        game.runSeconds(0.25);
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), true), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), false), 0);
}

// The template row has a width of 0 and a height of 90. The expected 600 wide rows show that the
// layout group stretches them to the content's width, while the height comes from the template.
const char* kList = R"({
  "objects": [
    { "name": "List", "rect": { "anchor": [0.5, 0.5], "size": [600, 500] },
      "components": [ { "type": "Image" }, { "type": "ScrollView" } ],
      "children": [ { "name": "Content", "rect": { "stretch": true },
                      "components": [ { "type": "LayoutGroup", "spacing": 10 } ] } ] }
  ],
  "templates": [
    { "name": "Row", "rect": { "size": [0, 90] }, "components": [ { "type": "Image" }, { "type": "Button" } ] }
  ]
})";

TEST(ScrollViews, RowsStackAndScrollByDragAndWheelWithinLimits) {
    enginetest::TempContent content;
    content.scene("List", kList);
    Harness game({.extraContent = {content.root()}});
    ASSERT_TRUE(game.open("List"));
    engine::GameObject* row = game.engine().activeScene().findTemplate("Row");
    int clicked = -1;
    // Each copy gets its own name, so the harness can find it, and its own handler. The index is
    // captured by value, so every handler reports its own row.
    for (int i = 0; i < 10; ++i) {
        engine::GameObject* copy = game.engine().instantiate(*row, game.object("Content"));
        copy->setName("Row" + std::to_string(i));
        copy->getComponent<engine::Button>()->onClick().add([&clicked, i] { clicked = i; });
    }
    // One frame lets the layout place the new rows before their rectangles and the scroll limit
    // are read.
    game.runFrames(1);
    auto* view = game.find<engine::ScrollView>("List");
    // Ten rows of 90 with 9 gaps of 10: 990 high in a 500 high viewport.
    EXPECT_FLOAT_EQ(view->maxScroll(), 490);
    // The viewport covers x 660 to 1260 and y 290 to 790. Rows follow each other every 90 + 10 =
    // 100, so Row1 starts at 390.
    expectRect(game.rect("Row0"), {660, 290, 600, 90});
    expectRect(game.rect("Row1"), {660, 390, 600, 90});

    game.drag("List", -200);  // finger up: the list moves up
    EXPECT_FLOAT_EQ(view->scroll(), 200);
    expectRect(game.rect("Row0"), {660, 90, 600, 90});
    EXPECT_EQ(clicked, -1) << "a drag is not a click";
    // One wheel step is worth 80, as the step back from 490 to 410 shows. Ten steps from 200 would
    // reach 1000, so the result of 490 is the upper limit at work, and the drag of 2000 below
    // tests the lower one.
    game.wheel("List", -10);
    EXPECT_FLOAT_EQ(view->scroll(), 490);
    game.wheel("List", 1);
    EXPECT_FLOAT_EQ(view->scroll(), 410);
    game.drag("List", 2000);
    EXPECT_FLOAT_EQ(view->scroll(), 0);

    // Rows outside the viewport are clipped away: no press reaches them there.
    EXPECT_FALSE(game.press("Row9"));
    // With the scroll back at 0, Row9 would start at 290 + 900 = 1190, below the viewport's bottom
    // at 790, while Row0 is fully inside it. The click on Row0 also shows that earlier drags left
    // the buttons usable.
    EXPECT_TRUE(game.press("Row0"));
    EXPECT_EQ(clicked, 0);
    const auto& commands = game.drawList().commands;
    ASSERT_FALSE(commands.empty());
    bool clipped = false;
    for (const auto& c : commands)
        if (auto* p = std::get_if<engine::PushClip>(&c)) {
            clipped = true;
            expectRect(p->rect, {660, 290, 600, 500});
        }
    EXPECT_TRUE(clipped);
    // The list is the only root object, so its clip must be closed by the very last command;
    // otherwise it would go on cutting whatever is drawn afterwards.
    EXPECT_TRUE(std::holds_alternative<engine::PopClip>(commands.back()));
}

TEST(DrawList, LaterSiblingsDrawOnTopAndGroupsFadeTheirSubtree) {
    Harness game;
    engine::Engine& e = game.engine();
    auto& back = e.createUiObject("back");
    back.addComponent<engine::Image>().setColor({1, 0, 0, 1});
    auto& group = e.createUiObject("group");
    group.addComponent<engine::CanvasGroup>().setAlpha(0.5f);
    auto& front = e.createUiObject("front", &group);
    front.addComponent<engine::Image>().setSprite("ui/panel");
    auto& label = e.createUiObject("label", &front);
    label.addComponent<engine::Text>().setText("Hi");
    const auto& list = game.drawList();
    // The group has no graphic of its own and adds no command, leaving three: a plain image gives
    // a rectangle, an image with a sprite gives a sprite, and the label gives text. The group's
    // 0.5 reaches both its child and its grandchild.
    ASSERT_EQ(list.commands.size(), 3u);
    EXPECT_EQ(std::get<engine::DrawRect>(list.commands[0]).color.a, 1);
    EXPECT_EQ(std::get<engine::DrawSprite>(list.commands[1]).tint.a, 0.5f);
    EXPECT_EQ(std::get<engine::DrawText>(list.commands[2]).color.a, 0.5f);
    // An alpha of 0 removes the subtree's commands entirely instead of drawing them transparent,
    // so just the red rectangle remains.
    group.getComponent<engine::CanvasGroup>()->setAlpha(0);
    EXPECT_EQ(game.drawList().commands.size(), 1u);
    EXPECT_TRUE(e.lastDrawList().commands.empty()) << "headless frames build no list unless asked";
}

// A panel popping in from a small scale carries its texts along; an object scaled to 0 shows
// no text at all.
TEST(DrawList, TextsScaleWithTheirTransforms) {
    Harness game;
    engine::Engine& e = game.engine();
    auto& panel = e.createUiObject("panel");
    auto& label = e.createUiObject("label", &panel);
    label.addComponent<engine::Text>().setText("PLAY AGAIN");
    label.getComponent<engine::Text>()->setFontSize(40);
    // Builds a fresh draw list on each call, so it reflects the latest scale, and returns a copy
    // of the first text. An empty result means that no text was drawn, which is the expected
    // outcome at scale 0.
    auto textOf = [&]() -> std::optional<engine::DrawText> {
        for (const auto& c : game.drawList().commands)
            if (auto* t = std::get_if<engine::DrawText>(&c)) return *t;
        return std::nullopt;
    };
    ASSERT_TRUE(textOf());
    EXPECT_FLOAT_EQ(textOf()->fontSize, 40);
    panel.setScale({0.25f, 0.25f});
    ASSERT_TRUE(textOf());
    EXPECT_FLOAT_EQ(textOf()->fontSize, 10);
    // Scales multiply down the hierarchy: 40 * 0.25 * 2 = 20.
    label.setScale({2, 2});
    EXPECT_FLOAT_EQ(textOf()->fontSize, 20);
    panel.setScale({0, 0});
    EXPECT_FALSE(textOf());
}

TEST(DrawList, ShrinkToFitNarrowsOnlyTextsTooWideForTheirRect) {
    Harness game;
    engine::Engine& e = game.engine();
    auto& name = e.createUiObject("name");
    name.rect()->place({0.5f, 0.5f}, {0, 0}, {300, 60});
    auto& text = name.addComponent<engine::Text>();
    text.setFontSize(40);
    text.setShrinkToFit(true);
    const auto& metrics = e.backend().textMetrics();
    // Gives the first drawn text, or a default one if nothing was drawn. The result is a copy, so
    // it can still be measured after the next list is built.
    auto drawn = [&] {
        for (const auto& c : game.drawList().commands)
            if (auto* t = std::get_if<engine::DrawText>(&c)) return *t;
        return engine::DrawText{};
    };
    text.setText("ann");
    EXPECT_FLOAT_EQ(drawn().fontSize, 40);
    text.setText("a_sixteen_chars_");
    const engine::DrawText wide = drawn();
    EXPECT_LT(wide.fontSize, 40);
    // Measures the drawn text at its drawn size against the 300 wide rectangle, with half a unit
    // of slack for rounding. The short "ann" above keeps the full 40 because shrinking applies
    // just to text that is too wide.
    EXPECT_LE(metrics.lineWidth(wide.text, wide.fontSize, false), 300.5f);
    text.setShrinkToFit(false);
    EXPECT_FLOAT_EQ(drawn().fontSize, 40);
}

// F3 shows the frame-time overlay over everything and hides it again; the log has a line a frame.
TEST(FrameStats, TheOverlayTogglesWithF3AndTheLogHasALineAFrame) {
    // Drawing every frame is needed because the overlay is read from the engine's last draw list,
    // which headless frames otherwise leave empty.
    Harness game({.drawEveryFrame = true});
    engine::Engine& e = game.engine();
    e.createUiObject("label").addComponent<engine::Text>().setText("Hi");
    // The overlay is drawn over everything, so its text must be the last command. If the last
    // command is the "Hi" label, the overlay is off.
    auto overlay = [&]() -> std::string {
        const auto& commands = e.lastDrawList().commands;
        if (commands.empty()) return "";
        auto* t = std::get_if<engine::DrawText>(&commands.back());
        return t && t->text != "Hi" ? t->text : "";
    };
    game.runFrames(2);
    EXPECT_EQ(overlay(), "");
    game.key(engine::Key::F3);
    game.runFrames(1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The expected count of 1 draw is the label alone, although the overlay's own text is in the
    // list too.
    EXPECT_EQ(overlay().rfind("60 fps  ", 0), 0u) << overlay();
    EXPECT_NE(overlay().find(" 1 draws"), std::string::npos) << overlay();
    game.key(engine::Key::F3);
    EXPECT_EQ(overlay(), "");

    // The process id in the name keeps test runs in parallel processes from writing to the same
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvi-frames-" + std::to_string(::getpid()) + ".csv");
    ASSERT_TRUE(e.frameStats().setLogFile(path.string()));
    game.runFrames(3);
    ASSERT_TRUE(e.frameStats().setLogFile(""));
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    // One header line and three frames. Each frame is logged as 1000 / 60 = 16.667 ms, the
    // harness's fixed step, and the last column counts the label as the one draw command.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "frame,frame_ms,work_ms,draw_commands");
    EXPECT_NE(lines[1].find(",16.667,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[3].substr(lines[3].rfind(',') + 1), "1");
}

// The overlay's milliseconds are the frame's work: a present that waits for the display (here
// a tenth of a second) is not counted in them.
class WaitingBackend : public engine::HeadlessBackend {
public:
    bool draws() const override { return true; }
    void present(const engine::DrawList& list) override {
        HeadlessBackend::present(list);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reports the same tenth of a second that present sleeps. A sleep lasts at least as long as
    // asked, so the reported wait does not exceed the real one.
    double lastPresentWaitSeconds() const override { return 0.1; }
};

TEST(FrameStats, TheWorkLeavesOutThePresentsWait) {
    engine::Engine e(std::make_unique<WaitingBackend>());
    e.createUiObject("label").addComponent<engine::Text>().setText("Hi");
    const auto start = std::chrono::steady_clock::now();
    e.runFrame();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The sleep alone guarantees 100 ms, which proves that the frame was presented. With a wall
    // time of 101 ms the work must be below 2 ms, so counting the wait as work would fail. The
    // last check makes sure that taking the wait out does not give a negative time.
    ASSERT_GE(wallMs, 100);
    EXPECT_LT(e.frameStats().lastWorkMs(), wallMs - 99);
    EXPECT_GE(e.frameStats().lastWorkMs(), 0);
}

}  // namespace
