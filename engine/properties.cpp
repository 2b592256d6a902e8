/*
 * Turns the JSON values of one component into typed fields, plain values at once and object
 * references later. Lookups go through value(), and each typed read checks the JSON type before it
 * writes, so a default already in the caller's field survives an absent or mistyped key.
 * References are not looked up here: deferRef() and deferRefs() queue the names with a callback in
 * impl_->refs, and the callback stores the result once the objects are known.
 */
#include "engine/properties.h"

#include <cstdint>

#include "engine/scene_builder.h"

namespace engine {

namespace {

using nlohmann::json;

// The result points into the JSON itself, so it holds only while that JSON is unchanged. A key set
// to null still gives a non-null pointer; only a missing key or source gives nullptr.
const json* value(const Properties::Impl* impl, std::string_view key) {
    if (!impl || !impl->values || !impl->values->is_object()) return nullptr;
    auto it = impl->values->find(key);
    return it == impl->values->end() ? nullptr : &*it;
}

bool numberAt(const json& array, std::size_t i, float& out) {
    if (i >= array.size() || !array[i].is_number()) return false;
    out = array[i].get<float>();
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length check leaves two digits for every step of the loop. "#ff8000" gives 255/255, 128/255
// and 0, and alpha stays 1 because the loop ends before the fourth channel.
bool parseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::vector<std::string> namesOf(const json* v) {
    std::vector<std::string> names;
    if (!v) return names;
    if (v->is_string()) names.push_back(v->get<std::string>());
    // An item that is not a string still takes a slot, so later names keep their positions in the
    // list.
    if (v->is_array())
        for (const auto& item : *v)
            names.push_back(item.is_string() ? item.get<std::string>() : "");
    return names;
}

}  // namespace

bool readColor(const json& v, Color& out) {
    if (v.is_string()) return parseHexColor(v.get<std::string>(), out);
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    // Filled aside so that a bad channel halfway leaves `out` whole. With three items, alpha keeps
    // Color's own default, not the caller's.
    Color c;
    if (!numberAt(v, 0, c.r) || !numberAt(v, 1, c.g) || !numberAt(v, 2, c.b)) return false;
    if (v.size() == 4 && !numberAt(v, 3, c.a)) return false;
    out = c;
    return true;
}

bool readVec2(const json& v, Vec2& out) {
    // A single number sets both axes: 2 becomes {2, 2}.
    if (v.is_number()) {
        float f = v.get<float>();
        out = {f, f};
        return true;
    }
    Vec2 r;
    if (!v.is_array() || v.size() != 2 || !numberAt(v, 0, r.x) || !numberAt(v, 1, r.y))
        return false;
    out = r;
    return true;
}

bool readVec3(const json& v, Vec3& out) {
    Vec3 r;
    if (!v.is_array() || v.size() < 2 || v.size() > 3 || !numberAt(v, 0, r.x) ||
        !numberAt(v, 1, r.y))
        return false;
    // With two items z is Vec3's default, even if the caller's vector held another z.
    if (v.size() == 3 && !numberAt(v, 2, r.z)) return false;
    out = r;
    return true;
}

// True also for null or a value of the wrong type, so it does not promise that read() will
// succeed.
bool Properties::has(std::string_view key) const {
    return value(impl_, key) != nullptr;
}

bool Properties::read(std::string_view key, bool& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}

bool Properties::read(std::string_view key, int& out) const {
    const json* v = value(impl_, key);
    // A number written with a fraction, even 2.0, is refused and not rounded.
    if (!v || !v->is_number_integer()) return false;
    // Read wide first so that the range is tested before narrowing: 3000000000 is refused instead
    // of wrapping.
    auto n = v->get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int>(n);
    return true;
}

bool Properties::read(std::string_view key, float& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_number()) return false;
    out = v->get<float>();
    return true;
}

bool Properties::read(std::string_view key, double& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_number()) return false;
    out = v->get<double>();
    return true;
}

bool Properties::read(std::string_view key, std::string& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool Properties::read(std::string_view key, Color& out) const {
    const json* v = value(impl_, key);
    return v && readColor(*v, out);
}

bool Properties::read(std::string_view key, Vec2& out) const {
    const json* v = value(impl_, key);
    return v && readVec2(*v, out);
}

bool Properties::read(std::string_view key, Vec3& out) const {
    const json* v = value(impl_, key);
    return v && readVec3(*v, out);
}

// All or nothing: one item that is not a string rejects the list. An empty array succeeds and
// empties `out`.
bool Properties::read(std::string_view key, std::vector<std::string>& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_array()) return false;
    std::vector<std::string> r;
    for (const auto& item : *v) {
        if (!item.is_string()) return false;
        r.push_back(item.get<std::string>());
    }
    out = std::move(r);
    return true;
}

bool Properties::read(std::string_view key, std::vector<int>& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_array()) return false;
    std::vector<int> r;
    for (const auto& item : *v) {
        if (!item.is_number_integer()) return false;
        r.push_back(item.get<int>());
    }
    out = std::move(r);
    return true;
}

bool Properties::read(std::string_view key, std::vector<float>& out) const {
    const json* v = value(impl_, key);
    if (!v || !v->is_array()) return false;
    std::vector<float> r;
    for (const auto& item : *v) {
        if (!item.is_number()) return false;
        r.push_back(item.get<float>());
    }
    out = std::move(r);
    return true;
}

void Properties::ref(std::string_view key, GameObject*& out) const {
    // The callback keeps the field's address, so the field must stay in place until the queued
    // reference is resolved.
    GameObject** slot = &out;
    deferRef(key, [slot](GameObject* o) { *slot = o; });
}

void Properties::refs(std::string_view key, std::vector<GameObject*>& out) const {
    std::vector<GameObject*>* slot = &out;
    deferRefs(key, [slot](const std::vector<GameObject*>& objects) { *slot = objects; });
}

void Properties::deferRef(std::string_view key, std::function<void(GameObject*)> assign) const {
    const json* v = value(impl_, key);
    if (!v || !impl_->refs) return;
    // An explicit null clears the field right away, while an absent key leaves it as it was.
    if (v->is_null()) {
        assign(nullptr);
        return;
    }
    PendingRef ref;
    ref.context = impl_->context + " (" + std::string(key) + ")";
    ref.names = namesOf(v);
    // An array holding one name is accepted too; two names, or a value such as a number, queue
    // nothing.
    if (ref.names.size() != 1) return;
    ref.one = std::move(assign);
    impl_->refs->push_back(std::move(ref));
}

void Properties::deferRefs(std::string_view key,
                           std::function<void(const std::vector<GameObject*>&)> assign) const {
    const json* v = value(impl_, key);
    // Unlike deferRef(), a lone name or null is ignored here and the list stays unchanged. An
    // empty array is still queued, with no names.
    if (!v || !impl_->refs || !v->is_array()) return;
    PendingRef ref;
    ref.context = impl_->context + " (" + std::string(key) + ")";
    ref.names = namesOf(v);
    ref.many = true;
    ref.all = std::move(assign);
    impl_->refs->push_back(std::move(ref));
}

// The text is written anew from the parsed value, so spacing may differ from the source. A string
// keeps its quotes, and null gives "null", which tells it from an absent key.
std::string Properties::rawJson(std::string_view key) const {
    const json* v = value(impl_, key);
    return v ? v->dump() : std::string();
}

}  // namespace engine
