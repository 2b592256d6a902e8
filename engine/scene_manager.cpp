/*
 * Opens scenes from JSON layouts and puts them in place of the active one, at once or over several
 * frames. A layout is read together with the layouts it extends, cached by scene name and built
 * into a fresh Scene; only a successful build displaces the active scene. Background loads wait in
 * a list that step() advances: one step reads the layout, a later one activates it. Both routes
 * end in the same activation, which retires the old scene, wakes the new objects and then runs
 * their starts.
 */
#include "engine/scene_manager.h"

#include <map>
#include <optional>

#include "engine/internal.h"
#include "engine/log.h"
#include "engine/scene_builder.h"
#include "engine/scene_layout.h"

namespace engine {

struct SceneLoad::Access {
    static void setProgress(SceneLoad& l, float p) { l.progress_ = p; }
    // A failed load is done too, but keeps the progress it had reached: 0 when the layout could
    // not be read, 0.9 when the activation failed.
    static void finish(SceneLoad& l, bool failed) {
        l.done_ = true;
        l.failed_ = failed;
        if (!failed) l.progress_ = 1;
    }
    static unsigned long long& readyFrame(SceneLoad& l) { return l.readyFrame_; }
};

struct SceneManager::Impl {
    struct Entry {
        std::string layoutFile;
        SceneSetup setup;
    };
    // An unnamed empty scene stands in until the first load, so activeScene() has something to
    // refer to from the start.
    explicit Impl(Engine& e) : engine(e), active(std::make_unique<Scene>("")) {
        active->setLive(true);
    }

    std::string layoutFileOf(const std::string& name) const {
        auto it = scenes.find(name);
        if (it != scenes.end() && !it->second.layoutFile.empty()) return it->second.layoutFile;
        return "scenes/" + name + ".json";
    }

    // A layout file parsed, with the layouts it extends applied beneath it.
    std::optional<nlohmann::json> readLayout(const std::string& name, const std::string& file,
                                             int depth) {
        auto text = engine.content().readText(file);
        if (!text) {
            logError("Scene \"" + name + "\" not found (" + file + ")");
            return std::nullopt;
        }
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_discarded()) {
            logError("Scene \"" + name + "\": " + file + " is not valid JSON");
            return std::nullopt;
        }
        // A document that is not an object is treated like one without a base: both give end() and
        // are returned as they are.
        auto base = parsed.is_object() ? parsed.find("extends") : parsed.end();
        if (base == parsed.end()) return parsed;
        // The scene's own file has depth 0, so up to four bases can be stacked beneath it. The
        // limit also ends a cycle of layouts that extend each other.
        if (!base->is_string() || depth >= 4) {
            logError("Scene \"" + name + "\": " + file + " extends no readable layout");
            return std::nullopt;
        }
        const std::string baseName = base->get<std::string>();
        // Bases are composed deepest first, and each extension is applied as the recursion
        // returns. A base is looked up by its default path, even if that name was registered with
        // another layout file.
        auto composed = readLayout(name, "scenes/" + baseName + ".json", depth + 1);
        if (!composed) return std::nullopt;
        std::string error;
        if (!extendLayout(*composed, parsed, &error)) {
            logError("Scene \"" + name + "\": " + file + " on " + baseName + ": " + error);
            return std::nullopt;
        }
        return composed;
    }

    // The parsed layout, read once per scene name.
    std::shared_ptr<const nlohmann::json> document(const std::string& name) {
        // Only successes are cached, so a layout that failed to read is tried again on the next
        // request.
        if (auto it = cache.find(name); it != cache.end()) return it->second;
        auto parsed = readLayout(name, layoutFileOf(name), 0);
        if (!parsed) return nullptr;
        auto doc = std::make_shared<const nlohmann::json>(std::move(*parsed));
        cache.emplace(name, doc);
        return doc;
    }

    bool activate(const std::string& name) {
        auto doc = document(name);
        if (!doc) return false;
        auto next = std::make_unique<Scene>(name);
        std::string error;
        // Everything that can fail comes before the active scene is touched, so returning false
        // leaves it open and unchanged.
        if (!buildScene(engine, *next, doc, &error)) {
            logError("Scene \"" + name + "\": " + error);
            return false;
        }
        if (auto it = scenes.find(name); it != scenes.end() && it->second.setup)
            it->second.setup(*next);

        // The old scene goes first: its components are destroyed before the new ones wake.
        std::unique_ptr<Scene> old = std::move(active);
        old->setLive(false);
        for (std::size_t i = 0; i < old->rootCount(); ++i)
            engine.destroy(*old->root(i));
        Engine::Access::buryScene(engine, std::move(old));

        active = std::move(next);
        active->setLive(true);
        // The roots are copied first, so the walk keeps to this set even if waking one changes the
        // scene's own list.
        std::vector<GameObject*> roots;
        for (std::size_t i = 0; i < active->rootCount(); ++i)
            roots.push_back(active->root(i));
        for (GameObject* r : roots)
            Scenes::wakeTree(*r);
        // Starts run after every tree has been woken, so a start can count on the other roots
        // being awake.
        Engine::Access::runStarts(engine);
        return true;
    }

    Engine& engine;
    std::unique_ptr<Scene> active;
    std::map<std::string, Entry, std::less<>> scenes;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> cache;
    std::vector<std::shared_ptr<SceneLoad>> loads;
};

SceneManager::SceneManager(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(std::string name, SceneSetup setup) {
    // The empty file name makes layoutFileOf() fall back to the default path.
    impl_->scenes[std::move(name)] = {"", std::move(setup)};
}

void SceneManager::registerScene(std::string name, std::string layoutFile, SceneSetup setup) {
    // The name may now stand for another file, so a cached document must not answer for it. This
    // has to precede the next line, which moves the name away.
    impl_->cache.erase(name);
    impl_->scenes[std::move(name)] = {std::move(layoutFile), std::move(setup)};
}

bool SceneManager::has(std::string_view name) const {
    std::string n(name);
    // A registered name counts without a check that its layout file exists.
    return impl_->scenes.count(n) > 0 ||
           impl_->engine.content().find(impl_->layoutFileOf(n)).has_value();
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(const std::string& name, bool allowActivation) {
    auto load = std::make_shared<SceneLoad>(name);
    load->allowActivation(allowActivation);
    impl_->loads.push_back(load);
    return load;
}

bool SceneManager::load(const std::string& name) {
    return impl_->activate(name);
}

bool SceneManager::reload() {
    // The name belongs to the scene being replaced, so activate() must not read it once that scene
    // is handed over. The layout comes from the cache, not from a fresh read of the file.
    return impl_->activate(impl_->active->name());
}

const std::string& SceneManager::activeSceneName() const {
    return impl_->active->name();
}

Scene& SceneManager::activeScene() const {
    return *impl_->active;
}

void SceneManager::step() {
    if (impl_->loads.empty()) return;
    // Activation runs scene code that may call loadAsync() and grow the list, so the loop walks a
    // copy. A load added that way gets its first turn in the next step.
    auto loads = impl_->loads;
    const auto frame = impl_->engine.frameCount();
    for (auto& load : loads) {
        if (load->isDone()) continue;
        if (load->progress() < 0.9f) {
            if (!impl_->document(load->sceneName())) {
                SceneLoad::Access::finish(*load, true);
                continue;
            }
            // Loaded; activation waits at least until the next frame.
            SceneLoad::Access::setProgress(*load, 0.9f);
            // A layout read in frame 10 can be activated from frame 11 on, since the test below
            // needs a strictly later frame.
            SceneLoad::Access::readyFrame(*load) = frame;
            continue;
        }
        if (load->activationAllowed() && SceneLoad::Access::readyFrame(*load) < frame)
            SceneLoad::Access::finish(*load, !impl_->activate(load->sceneName()));
    }
    std::erase_if(impl_->loads, [](const auto& l) { return l->isDone(); });
}

}  // namespace engine
