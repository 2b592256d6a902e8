// Whole bot matches played headless: the screen opened on a stored profile, the intro, then a
// scripted player who taps eight times a second and uses all four boosters, against the bot,
// until the result panel. Reports the median CPU time of one match and of one frame of a
// running match (a 60 Hz frame has 16.7 ms; the aim is well under 1% of that).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "game/match/game_connection_with_bot.h"
#include "game/match/match_registry.h"
#include "game/state/local_state/local_state.h"
#include "game/state/navigation/navigation.h"
#include "platform/storage/data_directory.h"

namespace {

// A stored profile in a temporary directory named after the process id, so that two runs at once
// do not share files. It must be built before the first match opens its screen and must outlive
// the matches, which is why the benchmarks declare it first.
class SampleData {
public:
    SampleData() {
        path_ = std::filesystem::temp_directory_path() /
                ("quorvi-bench-bot-match-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        // Set before the saves below, so that they land in the temporary directory.
        platform::setDataDirectory(path_.string() + "/");
        game::Player player;
        player.username = "bench";
        player.level = 12;
        player.heroName = "ninja";
        player.heroLevel = 1;
        game::LocalStorage::savePlayerData([] {}, player);
        std::vector<game::Hero> heros;
        for (const char* key : {"boy", "zombie", "pirate", "robot", "witch", "ninja", "rostam"}) {
            game::Hero h;
            h.name = key;
            h.strength = 20;
            h.upgradeStrength = 2;
            heros.push_back(h);
        }
        game::LocalStorage::saveHerosData([] {}, heros);
        game::LocalStorage::saveAuthData([] {}, "bench-token", true, false, false);
        game::LocalStorage::saveSettingData([] {}, false, false);
    }
    ~SampleData() { std::filesystem::remove_all(path_); }

private:
    std::filesystem::path path_;
};

// One screen with its scripted player.
class ScriptedMatch {
public:
    // Opens the screen and runs frames until the game has started, so a new object is already past
    // the intro. BM_WholeMatch builds it inside the timed loop: the intro counts towards its time
    // but not towards its frame counter.
    explicit ScriptedMatch(std::uint64_t seed) {
        engine::EngineOptions options;
        options.seed = seed;
        engine_ =
            std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessBackend>(), options);
        game::registerMatch(*engine_);
        game::registerNavigation(*engine_);
        game::LocalTempBattleData::BattleId() = "bench";
        game::LocalTempBattleData::Boosters() = std::vector<std::int32_t>{0, 1, 2, 3};
        engine_->scenes().load("GameWithBot");
        controller_ =
            engine_->find("GameConnectionWithBot")->getComponent<game::GameConnectionWithBot>();
        pull_ = engine_->find("pullBtn")->getComponent<engine::Button>();
        for (int i = 0; i < 4; ++i)
            booster_[i] =
                engine_->find("booster" + std::to_string(i + 1))->getComponent<engine::Button>();
        while (!controller_->isGameStarted())
            engine_->runFrame();
        // Taps and boosters are scheduled in engine time from this moment, not from the opening of
        // the screen.
        started_ = engine_->time();
    }

    bool finished() const { return controller_->isMatchFinished(); }

    // The player's hand for this frame, then the frame.
    void frame() {
        const double t = engine_->time() - started_;
        if (t >= nextTap_) {
            pull_->click();
            // The next tap is reckoned from the last due time, not from t, so late frames do not
            // lower the rate. A tap due at 0.125 s and made at 0.13 s is still followed by one due
            // at 0.25 s.
            nextTap_ += 1.0 / 8;
        }
        // The boosters fall due at 0.5, 1.0, 1.5 and 2.0 s. The result of the click is what gets
        // stored, so a click that returns false is tried again on the next frame.
        for (int i = 0; i < 4; ++i)
            if (!used_[i] && t >= 0.5 + 0.5 * i) used_[i] = booster_[i]->click();
        engine_->runFrame();
    }

private:
    std::unique_ptr<engine::Engine> engine_;
    game::GameConnectionWithBot* controller_ = nullptr;
    engine::Button* pull_ = nullptr;
    engine::Button* booster_[4] = {};
    bool used_[4] = {};
    double started_ = 0;
    double nextTap_ = 0;
};

void BM_WholeMatch(benchmark::State& state) {
    SampleData data;
    engine::LogCapture quiet;
    std::uint64_t seed = 1;
    long frames = 0;
    for (auto _ : state) {
        // Each iteration plays with another seed, and every call of the benchmark starts again
        // from 1, so repetitions go through the same series of seeds.
        ScriptedMatch match(seed++);
        while (!match.finished()) {
            match.frame();
            ++frames;
        }
    }
    // kAvgIterations divides the total by the iterations: 6000 frames over 2 matches are reported
    // as 3000.
    state.counters["frames/match"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_MatchFrame(benchmark::State& state) {
    SampleData data;
    engine::LogCapture quiet;
    std::uint64_t seed = 1;
    auto match = std::make_unique<ScriptedMatch>(seed++);
    for (auto _ : state) {
        if (match->finished()) {
            state.PauseTiming();
            // The clock is paused while a finished match is replaced, which keeps engine set-up
            // and the intro out of the frame time. The new match is built before the old one is
            // destroyed, so two engines exist for a moment.
            match = std::make_unique<ScriptedMatch>(seed++);
            state.ResumeTiming();
        }
        match->frame();
    }
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
