#pragma once
// Prefabs and scene assets: a hierarchy of named objects with their transforms and components,
// written as JSON and instantiated into a world.
//
//   { "name": "Door", "active": true, "position": [0, 0, 0], "rotation": [0, 90, 0],
//     "scale": [1, 1, 1], "components": [ { "type": "DoorArrow", "speed": 2 } ],
//     "children": [ { "name": "Arrow1" } ] }
//
// "rotation" holds Euler angles in degrees. Component types are registered by name in the
// ComponentRegistry; each reads its own members through Component::loadProperties. A prefab with a
// fault (wrong type, unknown component, bad vector) is not instantiated at all: the error names the
// file and the element path, and nothing half-built is left in the world.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"

namespace engine {

class Component;
class Object;
class World;

class ComponentRegistry {
  public:
    using Factory = std::function<Component*(Object&)>;
    static void add(std::string type, Factory factory);
    template <class T>
    static void add(std::string type) {
        add(std::move(type), [](Object& o) -> Component* { return o.addComponent<T>(); });
    }
    static bool has(std::string_view type);
    static Component* create(std::string_view type, Object& object);
};

namespace prefab {

// Instantiates a prefab node under `parent` (or as a root). `source` names the file in errors.
Object* instantiate(World& world, const Json& node, Object* parent, std::string_view source,
                    std::string& error);
// Loads a prefab resource by path ("UI/LoginGatewayView") and instantiates it; errors are logged and
// give an absent result.
Object* load(World& world, std::string_view resourcePath, Object* parent = nullptr);

}  // namespace prefab
}  // namespace engine
