/*
 * Applies an extension layout to a base layout by editing the base's JSON in place. extendLayout
 * runs its steps in a fixed order: remove, rename, set, added objects, keys, templates. Each step
 * sees what the earlier ones did, so "set" and "parent" must use the names as they are after
 * renaming. Objects are found by walking the tree depth-first. On false the base keeps the changes
 * made up to that point, so the caller is left with a half-extended layout.
 */
#include "engine/scene_layout.h"

namespace engine {

namespace {

using json = nlohmann::json;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Depth-first, the first object of that name among `objects` and their children.
json* findObject(json& objects, const std::string& name) {
    if (!objects.is_array()) return nullptr;
    for (json& o : objects) {
        if (!o.is_object()) continue;
        // Tested before the children, so a parent wins over a descendant of the same name.
        if (auto n = o.find("name"); n != o.end() && n->is_string() && *n == name) return &o;
        if (auto c = o.find("children"); c != o.end())
            if (json* found = findObject(*c, name)) return found;
    }
    return nullptr;
}

// A name, or a path of names ("booster1/label"): the first segment anywhere, each further one
// among the descendants of the one before, so that a name used many times can be told apart.
json* findPath(json& objects, const std::string& path) {
    json* at = nullptr;
    std::size_t from = 0;
    // For "booster1/label" (14 characters) the first round takes "booster1" and sets `from` to 9,
    // the second takes "label" and sets it to 15, which ends the loop. The <= gives an empty path
    // or a trailing slash a round of its own, where the empty name yields null.
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        json* within = &objects;
        if (at) {
            auto children = at->find("children");
            if (children == at->end()) return nullptr;
            within = &*children;
        }
        // There is no going back: if the first "booster1" has no "label" beneath it, the result is
        // null even if a later "booster1" has one.
        at = name.empty() ? nullptr : findObject(*within, name);
        if (!at) return nullptr;
        from = slash + 1;
    }
    return at;
}

// Where a node added with "before" goes: in front of that sibling, else at the end.
bool insertNode(json& siblings, json node, std::string* error) {
    auto before = node.find("before");
    if (before == node.end()) {
        // `siblings` may be null here, as for a parent that had no "children"; push_back turns
        // null into an array.
        siblings.push_back(std::move(node));
        return true;
    }
    // The name is copied out before the erase, which destroys the value `before` points at.
    const std::string name = before->is_string() ? before->get<std::string>() : "";
    node.erase("before");
    if (!siblings.is_array()) siblings = json::array();
    // Only direct siblings are compared, not their children.
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        auto n = it->is_object() ? it->find("name") : it->end();
        if (it->is_object() && n != it->end() && n->is_string() && *n == name) {
            siblings.insert(it, std::move(node));
            return true;
        }
    }
    return fail(error, "\"before\": no object \"" + name + "\" there");
}

// Takes out one object with its whole subtree, the first match depth-first. It returns straight
// after the erase, which invalidates the iterator.
bool removeObject(json& objects, const std::string& name) {
    if (!objects.is_array()) return false;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (!it->is_object()) continue;
        if (auto n = it->find("name"); n != it->end() && n->is_string() && *n == name) {
            objects.erase(it);
            return true;
        }
        if (auto c = it->find("children"); c != it->end() && removeObject(*c, name)) return true;
    }
    return false;
}

}  // namespace

bool extendLayout(json& base, const json& extension, std::string* error) {
    if (!base.is_object() || !extension.is_object())
        return fail(error, "a scene layout must be a JSON object");
    json& objects = base["objects"];
    if (objects.is_null()) objects = json::array();

    if (auto remove = extension.find("remove"); remove != extension.end()) {
        if (!remove->is_array()) return fail(error, "\"remove\" must be a list of names");
        // Each entry removes one object, so a name listed twice needs two objects of that name.
        for (const json& name : *remove) {
            if (!name.is_string() || !removeObject(objects, name.get<std::string>()))
                return fail(error, "\"remove\": no object " + name.dump());
        }
    }
    if (auto rename = extension.find("rename"); rename != extension.end()) {
        if (!rename->is_object()) return fail(error, "\"rename\" must map names to names");
        // Renames apply one after another in key order: with {"A": "B", "B": "C"}, a base that has
        // only A ends up with C.
        for (const auto& [from, to] : rename->items()) {
            json* object = findObject(objects, from);
            if (!object || !to.is_string())
                return fail(error, "\"rename\": no object \"" + from + "\"");
            (*object)["name"] = to;
        }
    }
    if (auto set = extension.find("set"); set != extension.end()) {
        if (!set->is_object()) return fail(error, "\"set\" must be a map of objects");
        for (const auto& [objectName, components] : set->items()) {
            json* object = findPath(objects, objectName);
            if (!object || !components.is_object())
                return fail(error, "\"set\": no object \"" + objectName + "\"");
            for (const auto& [type, values] : components.items()) {
                json* target = nullptr;
                if (auto list = object->find("components");
                    list != object->end() && list->is_array())
                    for (json& c : *list)
                        if (c.is_object() && c.value("type", "") == type) {
                            target = &c;
                            break;
                        }
                if (!target || !values.is_object())
                    return fail(error, "\"set\": \"" + objectName + "\" has no " + type);
                // Each value replaces the old one whole; nested objects are not merged.
                for (const auto& [key, value] : values.items())
                    (*target)[key] = value;
            }
        }
    }
    if (auto added = extension.find("objects"); added != extension.end()) {
        if (!added->is_array()) return fail(error, "\"objects\" must be a list");
        // A copy, because "parent" and "before" are taken out of the node while the extension is
        // const. Nodes go in one by one, so a later one may name an earlier one as its parent.
        for (json node : *added) {
            auto parent = node.is_object() ? node.find("parent") : node.end();
            if (!node.is_object() || parent == node.end()) {
                if (!node.is_object()) return fail(error, "\"objects\" must list objects");
                if (!insertNode(objects, std::move(node), error)) return false;
                continue;
            }
            // A "parent" that is not a string becomes an empty name, which findPath answers with
            // null.
            const std::string parentName = parent->is_string() ? parent->get<std::string>() : "";
            node.erase("parent");
            json* into = findPath(objects, parentName);
            if (!into) return fail(error, "\"parent\": no object \"" + parentName + "\"");
            if (!insertNode((*into)["children"], std::move(node), error)) return false;
        }
    }
    if (auto keys = extension.find("keys"); keys != extension.end() && keys->is_object())
        for (const auto& [key, button] : keys->items()) {
            // null takes the base's key away.
            if (button.is_null()) {
                if (auto k = base.find("keys"); k != base.end() && k->is_object()) k->erase(key);
            } else {
                // Creates "keys" if the base has none, and replaces the button of a key it already
                // maps.
                base["keys"][key] = button;
            }
        }
    if (auto templates = extension.find("templates");
        templates != extension.end() && templates->is_array())
        for (const json& t : *templates)
            base["templates"].push_back(t);
    return true;
}

}  // namespace engine
