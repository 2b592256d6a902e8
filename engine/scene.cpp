/*
 * Owns the root objects and templates of a scene and walks object trees to wake, disable or
 * destroy them. Objects come in through adoptRoot or adoptTemplate and leave through releaseRoot
 * or releaseAll, with ownership moving by unique_ptr; the raw pointers returned by the searches
 * own nothing. The adopt functions and releaseRoot keep an object's scene pointer in step with the
 * list that holds it.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/internal.h"

namespace engine {

GameObject* findPathBelow(const GameObject& parent, const std::vector<std::string_view>& parts);
std::vector<std::string_view> splitObjectPath(std::string_view path);

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Defined here because the header only forward-declares GameObject, and destroying the unique_ptr
// lists needs the complete type.
Scene::~Scene() = default;

GameObject* Scene::find(std::string_view nameOrPath) const {
    auto parts = splitObjectPath(nameOrPath);
    if (parts.empty()) return nullptr;
    for (const auto& root : roots_) {
        if (root->destroyed()) continue;
        if (root->name() == parts[0]) {
            GameObject* at = root.get();
            // Follows the path from this root, taking the first live child of each name without
            // going back to try a later namesake. If a step fails, the wider search below this
            // root still runs before the next root.
            for (std::size_t i = 1; at && i < parts.size(); ++i) {
                GameObject* next = nullptr;
                for (std::size_t c = 0; c < at->childCount() && !next; ++c)
                    if (!at->child(c)->destroyed() && at->child(c)->name() == parts[i])
                        next = at->child(c);
                at = next;
            }
            if (at) return at;
        }
        if (GameObject* hit = findPathBelow(*root, parts)) return hit;
    }
    return nullptr;
}

GameObject* Scene::findTemplate(std::string_view name) const {
    for (const auto& t : templates_)
        if (t->name() == name) return t.get();
    return nullptr;
}

void Scene::mapKey(Key key, std::string buttonName) {
    // One entry per key: mapping a key again replaces its button.
    for (auto& [k, name] : keys_)
        if (k == key) {
            name = std::move(buttonName);
            return;
        }
    keys_.emplace_back(key, std::move(buttonName));
}

void Scene::adoptRoot(std::unique_ptr<GameObject> object, std::size_t index) {
    GameObject::Access::setParentRaw(*object, nullptr);
    GameObject::Access::setScene(*object, this);
    index = std::min(index, roots_.size());
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

std::unique_ptr<GameObject> Scene::releaseRoot(const GameObject& object) {
    auto it =
        std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &object; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    GameObject::Access::setScene(*owned, nullptr);
    return owned;
}

void Scene::adoptTemplate(std::unique_ptr<GameObject> object) {
    GameObject::Access::setParentRaw(*object, nullptr);
    // Templates belong to no scene: they never wake and are never found by name.
    GameObject::Access::setScene(*object, nullptr);
    templates_.push_back(std::move(object));
}

std::vector<std::unique_ptr<GameObject>> Scene::releaseAll() {
    auto all = std::move(roots_);
    roots_.clear();
    for (auto& t : templates_)
        all.push_back(std::move(t));
    templates_.clear();
    return all;
}

std::size_t Scene::indexOfRoot(const GameObject& object) const {
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == &object) return i;
    return roots_.size();
}

void Scene::moveRoot(const GameObject& object, std::size_t index) {
    std::size_t from = indexOfRoot(object);
    if (from >= roots_.size()) return;
    auto owned = std::move(roots_[from]);
    roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts positions after the removal: with roots A, B, C, moving A to 1 gives B, A,
    // C.
    index = std::min(index, roots_.size());
    roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

// --- tree helpers

void Scenes::wakeTree(GameObject& root) {
    if (!root.activeInHierarchy() || root.destroyed()) return;
    auto& components = GameObject::Access::components(root);
    // Indexed, with the size read again each round, so that components appended during a wake are
    // reached and growth of the vector does no harm.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component::Access::wake(*components[i]);
        // Waking may destroy or switch off this object; its remaining components and its children
        // then stay asleep.
        if (root.destroyed() || !root.activeInHierarchy()) return;
    }
    auto& children = GameObject::Access::children(root);
    for (std::size_t i = 0; i < children.size(); ++i)
        wakeTree(*children[i]);
}

// Does not test root itself, so it also works on an object already switched off. Children that are
// off themselves are skipped with their subtrees.
void Scenes::disableTree(GameObject& root) {
    auto& components = GameObject::Access::components(root);
    for (std::size_t i = 0; i < components.size(); ++i)
        Component::Access::disable(*components[i]);
    auto& children = GameObject::Access::children(root);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->activeSelf()) disableTree(*children[i]);
}

void Scenes::destroyTree(GameObject& root) {
    if (root.destroyed()) return;
    // Marked before any teardown, so a destroy call that comes back to this object returns at
    // once. Its components are torn down before those of its children.
    GameObject::Access::markDestroyed(root);
    auto& components = GameObject::Access::components(root);
    for (std::size_t i = 0; i < components.size(); ++i)
        Component::Access::tearDown(*components[i]);
    auto& children = GameObject::Access::children(root);
    for (std::size_t i = 0; i < children.size(); ++i)
        destroyTree(*children[i]);
}

}  // namespace engine
