// The example of docs/content.md, played through the harness the way screen tests do.
#include <gtest/gtest.h>

#include <string>

#include "engine/animator.h"
#include "engine/button.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/headless/harness.h"
#include "engine/properties.h"
#include "engine/text.h"

namespace {

class ExampleController : public engine::Component {
public:
    // The scene file names the objects, and these calls turn the names into pointers. The
    // controller uses them but does not own them.
    void readProperties(const engine::Properties& p) override {
        p.ref("pullBtn", pullBtn_);
        p.ref("rope", rope_);
        p.ref("countDownText", countDownText_);
        p.ref("row", row_);
        p.ref("list", list_);
        p.read("time", time_);
    }
    void awake() override {
        // Nothing in this class calls startGame() directly: an animation event named
        // "StartTheGame" does.
        registerOperation("StartTheGame", [this] { startGame(); });
    }
    void start() override {
        pullBtn_->onClick().replace([this] {
            // The clock's handle also tells whether the game has begun. Until startGame() sets it,
            // a press goes through but the rope stays put.
            if (clock_) rope_->setPosition(rope_->x() + 0.04f, rope_->y());
        });
        // Fills the list with three copies of the row template, the three children the test
        // counts.
        for (int i = 0; i < 3; ++i)
            engine().instantiate(*row_, list_);
    }

private:
    void startGame() { clock_ = startTask(runClock()); }
    engine::Task runClock() {
        // Each round waits a second before it counts, so the text first changes a full second
        // after the start, from "00:30" to "00:29". The task ends by itself at 0.
        while (time_ > 0) {
            co_await engine::wait(1.0);
            --time_;
            countDownText_->setText("00:" + std::to_string(time_));
        }
    }

    engine::Button* pullBtn_ = nullptr;
    engine::GameObject* rope_ = nullptr;
    engine::Text* countDownText_ = nullptr;
    engine::GameObject* row_ = nullptr;
    engine::GameObject* list_ = nullptr;
    engine::TaskHandle clock_;
    int time_ = 30;
};

TEST(ExampleScene, PlaysAsDocumented) {
    // The component type and the scene must be registered during setup, before open() needs to
    // find them by name.
    engine::Harness game({.setup =
                              [](engine::Engine& e) {
                                  e.registry().add<ExampleController>("ExampleController");
                                  e.scenes().registerScene("Example");
                              },
                          .extraContent = {QUORVI_TEST_CONTENT_DIR}});
    ASSERT_TRUE(game.open("Example"));
    EXPECT_EQ(game.object("List/Content")->childCount(), 3u);
    game.press("pullBtn");  // before the intro has started the game: no pull
    EXPECT_EQ(game.x("Rope"), 0);
    EXPECT_EQ(game.text("countDownText"), "00:30");

    game.runSeconds(1);  // the intro's event starts the clock
    EXPECT_TRUE(game.press("pullBtn"));
    EXPECT_NEAR(game.x("Rope"), 0.04, 1e-6);
    // The Space key acts on the same button, and a second step of 0.04 brings the rope to 0.08.
    game.key(engine::Key::Space);
    EXPECT_NEAR(game.x("Rope"), 0.08, 1e-6);
    game.runSeconds(1);
    EXPECT_EQ(game.text("countDownText"), "00:29");

    game.object("blackImg")->setActive(true);  // the dim panel takes the presses
    // press() reports whether the button got the press. Covered by the panel it does not, and the
    // rope keeps its place.
    EXPECT_FALSE(game.press("pullBtn"));
    EXPECT_NEAR(game.x("Rope"), 0.08, 1e-6);
    EXPECT_FALSE(game.log().contains(engine::LogLevel::Warning, "")) << "the example is clean";
}

}  // namespace
