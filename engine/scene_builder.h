// Internal to the engine: turns scene layout JSON into objects and components, and resolves
// the references that components read by object name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/properties.h"

namespace engine {

class Engine;
class GameObject;
class Scene;

// One object's description inside a parsed layout document (kept alive by the document).
struct LayoutNode {
    std::shared_ptr<const nlohmann::json> document;
    const nlohmann::json* node = nullptr;
};

struct PendingRef {
    std::string context;  // "Component on object" for warnings
    std::vector<std::string> names;
    bool many = false;
    std::function<void(GameObject*)> one;
    std::function<void(const std::vector<GameObject*>&)> all;
};

struct Properties::Impl {
    const nlohmann::json* values = nullptr;
    std::vector<PendingRef>* refs = nullptr;
    std::string context;
};

class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}

    // Builds one object (and its subtree) detached from any scene; null when `node` is not
    // an object description (the error logged).
    std::unique_ptr<GameObject> build(std::shared_ptr<const nlohmann::json> document,
                                      const nlohmann::json& node);
    // Fills the references read so far; `lookup` finds objects by name or path.
    void resolve(const std::function<GameObject*(std::string_view)>& lookup);

private:
    void readComponents(GameObject& object, const nlohmann::json& node);
    std::shared_ptr<const nlohmann::json> expandPrefab(const nlohmann::json& node);
    Engine& engine_;
    int prefabDepth_ = 0;
    std::shared_ptr<const nlohmann::json> document_;
    std::vector<PendingRef> refs_;
};

// Builds every object, template and key mapping of a layout document into `scene`, resolves
// references (in the scene, its templates, then the kept objects). False with `error` set when
// the document is not a layout.
bool buildScene(Engine& engine, Scene& scene, std::shared_ptr<const nlohmann::json> document,
                std::string* error);

// Reads "Space", "Back", "Enter", "1".."9", "0", ... into a key.
bool keyFromName(std::string_view name, Key& key);

}  // namespace engine
