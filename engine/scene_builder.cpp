/*
 * Turns layout JSON into trees of objects with components, for a whole scene or for one copied
 * object. build handles a node at a time: it expands a prefab if the node names one, reads the
 * rect, transform and components, and recurses into the children. References to other objects
 * cannot be filled at that point, because their targets may not exist yet, so they collect in
 * refs_ until resolve looks them up. Callers therefore use one SceneBuilder for everything that
 * belongs together, and call resolve after the last build.
 */
#include "engine/scene_builder.h"

#include <utility>

#include "engine/component_registry.h"
#include "engine/internal.h"
#include "engine/log.h"
#include "engine/rect_transform.h"

namespace engine {

bool readColor(const nlohmann::json& v, Color& out);
bool readVec2(const nlohmann::json& v, Vec2& out);
bool readVec3(const nlohmann::json& v, Vec3& out);

namespace {

using nlohmann::json;

// The result points into `node` and lives only as long as it does. A key that holds JSON null
// still gives a non-null pointer, so callers check the value's type as well.
const json* member(const json& node, const char* key) {
    if (!node.is_object()) return nullptr;
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

template <class T, class Reader>
bool readInto(const json& node, const char* key, T& out, Reader reader) {
    const json* v = member(node, key);
    return v && reader(*v, out);
}

void readTransform(GameObject& o, const json& node) {
    const json* t = member(node, "transform");
    // A "transform" object replaces the node as the source: with one present, a "position"
    // directly on the node is not read.
    const json& src = t && t->is_object() ? *t : node;
    Vec3 position = o.position();
    if (readInto(src, "position", position, readVec3)) o.setPosition(position);
    if (const json* r = member(src, "rotation"); r && r->is_number())
        o.setRotation(r->get<float>());
    Vec2 scale = o.scale();
    if (readInto(src, "scale", scale, readVec2)) o.setScale(scale);
}

// Later steps build on earlier ones. The pivot comes before the size because setSizeDelta keeps
// the pivot in place: from the default offsets (-50, -50) and (50, 50), a pivot of (0, 0) and a
// size of 200 x 100 give (-50, -50) and (150, 50). The position comes last, since it moves the
// pivot of the finished rect.
void readRect(GameObject& o, const json& rect) {
    RectTransform& r = o.addRect();
    Vec2 v;
    if (readInto(rect, "anchor", v, readVec2)) r.setAnchors(v, v);
    if (readInto(rect, "anchorMin", v, readVec2)) r.setAnchorMin(v);
    if (readInto(rect, "anchorMax", v, readVec2)) r.setAnchorMax(v);
    if (readInto(rect, "pivot", v, readVec2)) r.setPivot(v);
    if (const json* s = member(rect, "stretch")) {
        if (s->is_boolean() && s->get<bool>()) r.stretch();
        if (s->is_array() && s->size() == 4 && (*s)[0].is_number() && (*s)[1].is_number() &&
            (*s)[2].is_number() && (*s)[3].is_number())
            r.stretch((*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>(),
                      (*s)[3].get<float>());
    }
    if (readInto(rect, "offsetMin", v, readVec2)) r.setOffsetMin(v);
    if (readInto(rect, "offsetMax", v, readVec2)) r.setOffsetMax(v);
    if (readInto(rect, "size", v, readVec2) || readInto(rect, "sizeDelta", v, readVec2))
        r.setSizeDelta(v);
    if (readInto(rect, "position", v, readVec2) || readInto(rect, "anchoredPosition", v, readVec2))
        r.setAnchoredPosition(v);
}

// A component given beside a prefab adds its keys to the prefab root's component of the same
// type; a type the prefab root lacks is added to it.
void mergeComponents(json& into, const json& extra) {
    if (!extra.is_array()) return;
    if (!into.is_array()) into = json::array();
    for (const auto& c : extra) {
        const json* type = member(c, "type");
        // Only the first component of the type is matched, and `into` includes what this loop has
        // already pushed. Two entries of a type the prefab lacks therefore become one component,
        // the second's keys laid over the first's.
        json* same = nullptr;
        if (type)
            for (auto& mine : into)
                if (const json* t = member(mine, "type"); t && *t == *type) {
                    same = &mine;
                    break;
                }
        if (!same) {
            into.push_back(c);
            continue;
        }
        for (const auto& [key, value] : c.items())
            (*same)[key] = value;
    }
}

}  // namespace

// Objects shared by many scenes live once in content/prefabs/NAME.json (one object). A node
// {"prefab": NAME, ...} is that object with the node's own keys laid over it: name, active,
// tag and transform replace; rect keys replace one by one; children are added after the
// prefab's; components merge (see mergeComponents). Prefabs may use prefabs.
std::shared_ptr<const json> SceneBuilder::expandPrefab(const json& node) {
    const std::string name = (*member(node, "prefab")).get<std::string>();
    // build raises prefabDepth_ around each expansion, so it counts prefabs nested in one another,
    // not those side by side. Depths 0 to 7 pass and the ninth level is refused, which also ends a
    // prefab that contains itself.
    if (prefabDepth_ >= 8) {
        logError("Scene layout: prefab \"" + name + "\" nests too deep");
        return nullptr;
    }
    auto text = engine_.content().readText("prefabs/" + name + ".json");
    if (!text) {
        logError("Scene layout: prefab \"" + name + "\" not found (prefabs/" + name + ".json)");
        return nullptr;
    }
    json merged = json::parse(*text, nullptr, false);
    if (merged.is_discarded() || !merged.is_object()) {
        logError("Scene layout: prefabs/" + name + ".json is not one JSON object");
        return nullptr;
    }
    for (const auto& [key, value] : node.items()) {
        // Copying this key would overwrite the "prefab" of a prefab that itself builds on another
        // one. Left alone, that inner name stays in `merged`, and build expands it in the next
        // round.
        if (key == "prefab") continue;
        if (key == "components") {
            mergeComponents(merged["components"], value);
        } else if (key == "children" && value.is_array()) {
            json& children = merged["children"];
            if (!children.is_array()) children = json::array();
            for (const auto& c : value)
                children.push_back(c);
        } else if (key == "rect" && value.is_object() && member(merged, "rect") &&
                   merged["rect"].is_object()) {
            for (const auto& [k, v] : value.items())
                merged["rect"][k] = v;
        } else {
            // Replaces the prefab's value whole, so a "transform" holding only a position drops
            // the prefab's rotation and scale.
            merged[key] = value;
        }
    }
    return std::make_shared<const json>(std::move(merged));
}

// `node` must lie inside `document`: the object's LayoutNode keeps a bare pointer to it and relies
// on the shared document to keep it alive.
std::unique_ptr<GameObject> SceneBuilder::build(std::shared_ptr<const json> document,
                                                const json& node) {
    document_ = document;
    if (!node.is_object()) {
        logError("Scene layout: an object must be a JSON object");
        return nullptr;
    }
    if (const json* prefab = member(node, "prefab"); prefab && prefab->is_string()) {
        auto expanded = expandPrefab(node);
        if (!expanded) return nullptr;
        ++prefabDepth_;
        // The merged JSON is a document of its own, so the object's layout holds the prefab with
        // its overrides applied, and instantiate can build from it without reading that prefab
        // again.
        auto object = build(expanded, *expanded);
        --prefabDepth_;
        return object;
    }
    std::string name;
    if (const json* n = member(node, "name"); n && n->is_string()) name = n->get<std::string>();
    auto object = std::make_unique<GameObject>(engine_, name);
    object->setLayout(std::make_shared<LayoutNode>(LayoutNode{document, &node}));
    if (const json* a = member(node, "active"); a && a->is_boolean())
        GameObject::Access::setActiveRaw(*object, a->get<bool>());
    if (const json* t = member(node, "tag"); t && t->is_string())
        object->setTag(t->get<std::string>());
    if (const json* rect = member(node, "rect"); rect && rect->is_object())
        readRect(*object, *rect);
    readTransform(*object, node);
    readComponents(*object, node);
    if (const json* children = member(node, "children"); children && children->is_array()) {
        for (const auto& c : *children) {
            auto child = build(document, c);
            // A child that fails has logged its reason and is left out; its siblings are still
            // built.
            if (!child) continue;
            GameObject::Access::setParentRaw(*child, object.get());
            GameObject::Access::children(*object).push_back(std::move(child));
        }
    }
    return object;
}

void SceneBuilder::readComponents(GameObject& object, const json& node) {
    const json* list = member(node, "components");
    if (!list || !list->is_array()) return;
    for (const auto& c : *list) {
        const json* type = member(c, "type");
        if (!type || !type->is_string()) {
            logWarning("Scene layout: a component of \"" + object.name() + "\" has no type");
            continue;
        }
        std::string typeName = type->get<std::string>();
        auto component = engine_.registry().create(typeName);
        if (!component) {
            logWarning("Scene layout: unknown component type \"" + typeName + "\" on \"" +
                       object.name() + "\"");
            continue;
        }
        // `impl` lives on the stack for this one component, so a component must not keep the
        // Properties it is given. References it reads go to refs_.
        Properties::Impl impl{&c, &refs_, typeName + " on \"" + object.name() + "\""};
        component->readProperties(Properties(&impl));
        if (const json* e = member(c, "enabled"); e && e->is_boolean() && !e->get<bool>())
            component->setEnabled(false);
        object.attach(std::move(component));
    }
}

void SceneBuilder::resolve(const std::function<GameObject*(std::string_view)>& lookup) {
    // Taking the list out first means that anything a callback adds to refs_ waits for the next
    // resolve. The clear is needed because a moved-from vector has no guaranteed contents.
    auto refs = std::move(refs_);
    refs_.clear();
    for (auto& ref : refs) {
        std::vector<GameObject*> found;
        for (const auto& name : ref.names) {
            GameObject* o = name.empty() ? nullptr : lookup(name);
            if (!o && !name.empty())
                logWarning("Scene layout: " + ref.context + " names \"" + name +
                           "\", which is not there");
            // Nulls are kept so that positions match the names: with "b" missing, ["a", "b", "c"]
            // gives a, null, c.
            found.push_back(o);
        }
        if (ref.many) {
            if (ref.all) ref.all(found);
        } else if (ref.one) {
            ref.one(found.empty() ? nullptr : found.front());
        }
    }
}

// Names match exactly, case included, and `key` is left untouched on false. Some keys have two
// names: "Escape" and "Back" both give Key::Back.
bool keyFromName(std::string_view name, Key& key) {
    static const std::pair<std::string_view, Key> names[] = {
        {"Space", Key::Space},
        {"Back", Key::Back},
        {"Escape", Key::Back},
        {"Enter", Key::Enter},
        {"Backspace", Key::Backspace},
        {"Left", Key::Left},
        {"Right", Key::Right},
        {"Tab", Key::Tab},
        {"1", Key::Num1},
        {"2", Key::Num2},
        {"3", Key::Num3},
        {"4", Key::Num4},
        {"5", Key::Num5},
        {"6", Key::Num6},
        {"7", Key::Num7},
        {"8", Key::Num8},
        {"9", Key::Num9},
        {"0", Key::Num0},
        {"Num1", Key::Num1},
        {"Num2", Key::Num2},
        {"Num3", Key::Num3},
        {"Num4", Key::Num4},
        {"Num5", Key::Num5},
        {"Num6", Key::Num6},
        {"Num7", Key::Num7},
        {"Num8", Key::Num8},
        {"Num9", Key::Num9},
        {"Num0", Key::Num0},
    };
    for (const auto& [n, k] : names)
        if (n == name) {
            key = k;
            return true;
        }
    return false;
}

// `document` must not be null. A false return comes before the scene is touched; after that, nodes
// that cannot be built are skipped and the result is still true.
bool buildScene(Engine& engine, Scene& scene, std::shared_ptr<const json> document,
                std::string* error) {
    const json& doc = *document;
    if (!doc.is_object()) {
        if (error) *error = "a scene layout must be a JSON object";
        return false;
    }
    const json* objects = member(doc, "objects");
    if (objects && !objects->is_array()) {
        if (error) *error = "\"objects\" must be a list";
        return false;
    }
    SceneBuilder builder(engine);
    if (objects)
        for (const auto& node : *objects)
            if (auto o = builder.build(document, node)) scene.adoptRoot(std::move(o));
    if (const json* templates = member(doc, "templates"); templates && templates->is_array())
        for (const auto& node : *templates)
            if (auto o = builder.build(document, node)) scene.adoptTemplate(std::move(o));
    if (const json* keys = member(doc, "keys"); keys && keys->is_object()) {
        for (const auto& [name, button] : keys->items()) {
            Key key;
            if (keyFromName(name, key) && button.is_string())
                scene.mapKey(key, button.get<std::string>());
            else
                logWarning("Scene layout: key mapping \"" + name + "\" is not understood");
        }
    }
    Scene& kept = engine.keptObjects();
    // Runs after the objects and templates are adopted, because `scene` finds only what it owns. A
    // name shared by an object and a template goes to the object.
    builder.resolve([&](std::string_view name) -> GameObject* {
        if (GameObject* o = scene.find(name)) return o;
        if (GameObject* t = scene.findTemplate(name)) return t;
        return kept.find(name);
    });
    return true;
}

// Builds a fresh tree from the JSON the original came from, then lays the original's present state
// over the top object only. Children added or changed at run time are not carried over; the copy's
// come from the layout.
GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
    const auto& layout = original.layout();
    if (!layout || !layout->node) {
        logWarning("instantiate: \"" + original.name() + "\" was not built from a layout");
        return nullptr;
    }
    SceneBuilder builder(*this);
    auto copy = builder.build(layout->document, *layout->node);
    if (!copy) return nullptr;
    // The copy starts from the original as it is now, not as the file had it.
    copy->setName(original.name());
    copy->setTag(original.tag());
    GameObject::Access::setActiveRaw(*copy, original.activeSelf());
    if (original.rect() && copy->rect()) copy->rect()->copyFrom(*original.rect());
    copy->setPosition(original.position());
    copy->setRotation(original.rotation());
    copy->setScale(original.scale());

    GameObject* root = copy.get();
    Scene& active = activeScene();
    Scene& kept = *kept_;
    // The copy is searched before the scene, so that a reference to an inner object leads into the
    // copy. If "Row" has a child "Label", a component of the new Row that names "Label" gets the
    // new one, not the original's.
    builder.resolve([&](std::string_view name) -> GameObject* {
        if (root->name() == name) return root;
        if (GameObject* inside = root->findChild(name)) return inside;
        if (GameObject* o = active.find(name)) return o;
        if (GameObject* t = active.findTemplate(name)) return t;
        return kept.find(name);
    });
    // A null or destroyed parent makes the copy a root of the active scene.
    if (parent && !parent->destroyed()) {
        GameObject::Access::setParentRaw(*copy, parent);
        GameObject::Access::children(*parent).push_back(std::move(copy));
    } else {
        active.adoptRoot(std::move(copy));
    }
    // Comes last so that the woken objects already have their references and their parent. Under a
    // parent that is not live, the copy is left unwoken here.
    if (GameObject::Access::live(*root)) Scenes::wakeTree(*root);
    return root;
}

}  // namespace engine
