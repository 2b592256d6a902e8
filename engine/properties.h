// The values of one component as the scene layout gives them, read in readProperties():
//
//     void GameConnectionWithBot::readProperties(const Properties& p) {
//         p.read("pullStep", pullStep_);            // left unchanged when absent or mistyped
//         p.ref("pullBtn", pullBtn_);               // Button* of the object named "pullBtn"
//         p.ref("rope", rope_);                     // GameObject*
//         p.refs("backgrounds", backgrounds_);      // a list of object names
//     }
//
// References name objects (a name or a path); they are filled in after every object of the
// scene (or of the instantiated copy) exists, before any awake. A name that matches nothing
// leaves the pointer null and logs a warning.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"

namespace engine {

class Properties {
public:
    struct Impl;
    explicit Properties(const Impl* impl) : impl_(impl) {}

    bool has(std::string_view key) const;

    // Each returns true when the key is there with a fitting value, and then sets `out`.
    bool read(std::string_view key, bool& out) const;
    bool read(std::string_view key, int& out) const;
    bool read(std::string_view key, float& out) const;
    bool read(std::string_view key, double& out) const;
    bool read(std::string_view key, std::string& out) const;
    bool read(std::string_view key, Color& out) const;  // [r, g, b, a] in 0..1, or "#rrggbb[aa]"
    bool read(std::string_view key, Vec2& out) const;   // [x, y]
    bool read(std::string_view key, Vec3& out) const;   // [x, y] or [x, y, z]
    bool read(std::string_view key, std::vector<std::string>& out) const;
    bool read(std::string_view key, std::vector<int>& out) const;
    bool read(std::string_view key, std::vector<float>& out) const;

    template <class T>
    T get(std::string_view key, T fallback) const {
        read(key, fallback);
        return fallback;
    }

    // --- references, resolved later (see above)
    void ref(std::string_view key, GameObject*& out) const;
    template <class T>
    void ref(std::string_view key, T*& out) const {
        T** slot = &out;
        deferRef(key,
                 [slot](GameObject* o) { *slot = o ? o->template getComponent<T>() : nullptr; });
    }
    void refs(std::string_view key, std::vector<GameObject*>& out) const;
    template <class T>
    void refs(std::string_view key, std::vector<T*>& out) const {
        std::vector<T*>* slot = &out;
        deferRefs(key, [slot](const std::vector<GameObject*>& objects) {
            slot->clear();
            for (GameObject* o : objects)
                slot->push_back(o ? o->template getComponent<T>() : nullptr);
        });
    }

    // The raw JSON text of a value (for components with their own formats); empty if absent.
    std::string rawJson(std::string_view key) const;

private:
    void deferRef(std::string_view key, std::function<void(GameObject*)> assign) const;
    void deferRefs(std::string_view key,
                   std::function<void(const std::vector<GameObject*>&)> assign) const;
    const Impl* impl_;
};

}  // namespace engine
