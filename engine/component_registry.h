// Component types by the names that scene layouts use:
//     engine.registry().add<GameConnectionWithBot>("GameConnectionWithBot");
// The engine's own components (Image, Text, Button, Animator, ...) are registered already.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Component;

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    ComponentRegistry();

    template <class T>
    void add(std::string name) {
        addFactory(std::move(name), [] { return std::unique_ptr<Component>(new T()); });
    }
    void addFactory(std::string name, Factory factory);
    bool has(std::string_view name) const;
    // A new component of that type, or null for an unknown name.
    std::unique_ptr<Component> create(std::string_view name) const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
