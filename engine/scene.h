// A scene: the root objects of one screen, its templates (objects kept out of the hierarchy
// for instantiate) and its key mappings. The engine also keeps one Scene for the objects that
// survive scene loads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backend.h"

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    std::size_t rootCount() const { return roots_.size(); }
    GameObject* root(std::size_t index) const { return roots_[index].get(); }
    // An object by name (first in depth-first order) or by path ("Canvas/Panel/Title", the
    // first name matching at any depth). Destroyed objects are never found; inactive ones are.
    GameObject* find(std::string_view nameOrPath) const;
    // A template by name, or null.
    GameObject* findTemplate(std::string_view name) const;
    std::size_t templateCount() const { return templates_.size(); }
    GameObject* templateAt(std::size_t index) const { return templates_[index].get(); }

    // Keys that click a button of this scene, by the button's object name (Space -> "pullBtn").
    void mapKey(Key key, std::string buttonName);
    const std::vector<std::pair<Key, std::string>>& keyMappings() const { return keys_; }

    // Internals of the engine: ownership moves between scenes, the engine and the graveyard.
    // A live scene is the active one (or the kept set) once its objects have woken.
    bool live() const { return live_; }
    void setLive(bool live) { live_ = live; }
    void adoptRoot(std::unique_ptr<GameObject> object, std::size_t index);
    void adoptRoot(std::unique_ptr<GameObject> object) {
        adoptRoot(std::move(object), roots_.size());
    }
    std::unique_ptr<GameObject> releaseRoot(const GameObject& object);
    void adoptTemplate(std::unique_ptr<GameObject> object);
    std::vector<std::unique_ptr<GameObject>> releaseAll();
    std::size_t indexOfRoot(const GameObject& object) const;
    void moveRoot(const GameObject& object, std::size_t index);

private:
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<std::pair<Key, std::string>> keys_;
    bool live_ = false;
};

}  // namespace engine
