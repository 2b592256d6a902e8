/*
 * Lays an extension over a base layout, editing base in place. The steps run in a fixed order:
 * remove, rename, set, add objects, then keys and templates. Each step sees the result of those
 * before it, so "set" and "parent" must use the new name of a renamed object. A name that is not
 * found ends the work with false and a message, and edits made up to then stay in base.
 */
#include "engine/scene_layout.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Depth-first, the first object of that name among `objects` and their children.
json* findObject(json& objects, const std::string& name) {
    if (!objects.is_array()) return nullptr;
    for (json& o : objects) {
        if (!o.is_object()) continue;
        if (auto n = o.find("name"); n != o.end() && n->is_string() && *n == name) return &o;
        if (auto c = o.find("children"); c != o.end())
            if (json* found = findObject(*c, name)) return found;
    }
    return nullptr;
}

bool removeObject(json& objects, const std::string& name) {
    if (!objects.is_array()) return false;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (!it->is_object()) continue;
        // Removes the first match with its whole subtree and returns at once, since the erase ends
        // the use of the iterator. Two objects of one name need two entries in "remove".
        if (auto n = it->find("name"); n != it->end() && n->is_string() && *n == name) {
            objects.erase(it);
            return true;
        }
        if (auto c = it->find("children"); c != it->end() && removeObject(*c, name)) return true;
    }
    return false;
}

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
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
        for (const json& name : *remove) {
            if (!name.is_string() || !removeObject(objects, name.get<std::string>()))
                return fail(error, "\"remove\": no object " + name.dump());
        }
    }
    if (auto rename = extension.find("rename"); rename != extension.end()) {
        if (!rename->is_object()) return fail(error, "\"rename\" must map names to names");
        // Pairs go in sorted key order, each seeing the earlier ones: with A to B and B to C, an A
        // in a layout without a B ends up as C.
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
            json* object = findObject(objects, objectName);
            if (!object || !components.is_object())
                return fail(error, "\"set\": no object \"" + objectName + "\"");
            for (const auto& [type, values] : components.items()) {
                // Only an existing component can be changed; a type the object lacks is an error,
                // not an addition.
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
                for (const auto& [key, value] : values.items())
                    (*target)[key] = value;
            }
        }
    }
    if (auto added = extension.find("objects"); added != extension.end()) {
        if (!added->is_array()) return fail(error, "\"objects\" must be a list");
        // Copied, because "parent" is taken out of the node before it moves into base, and
        // extension is const.
        for (json node : *added) {
            auto parent = node.is_object() ? node.find("parent") : node.end();
            if (!node.is_object() || parent == node.end()) {
                objects.push_back(std::move(node));
                continue;
            }
            // Copied before the erase, which invalidates the iterator.
            const std::string parentName = parent->is_string() ? parent->get<std::string>() : "";
            node.erase("parent");
            // Nodes go in one at a time, so a parent may be an object added earlier in this list.
            json* into = findObject(objects, parentName);
            if (!into) return fail(error, "\"parent\": no object \"" + parentName + "\"");
            (*into)["children"].push_back(std::move(node));
        }
    }
    // Extension keys replace base mappings of the same name.
    if (auto keys = extension.find("keys"); keys != extension.end() && keys->is_object())
        for (const auto& [key, button] : keys->items())
            base["keys"][key] = button;
    // Appended after the base's own, so on equal names Scene::findTemplate still returns the
    // base's template.
    if (auto templates = extension.find("templates");
        templates != extension.end() && templates->is_array())
        for (const json& t : *templates)
            base["templates"].push_back(t);
    return true;
}

}  // namespace engine
