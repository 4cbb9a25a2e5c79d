/*
 * Turns a JSON tree into live objects, all or nothing. load() fetches the resource and passes it
 * to instantiate(), which lets build() create the tree depth first under a temporary inactive
 * holder. Components come from factories kept in one registry shared by the whole program, and
 * types must be registered before a prefab that uses them is built. On success the finished tree
 * moves to its real parent; on the first fault the holder is destroyed with everything under it.
 */
#include "engine/core/Prefab.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// The local static lets types be registered while other globals are still being initialised.
// std::less<> allows lookup by string_view without building a string.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& registry() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> r;
    return r;
}

bool readVec3(const Json& node, const char* key, glm::vec3& out, std::string& error) {
    // A missing key is no fault: out keeps the default the caller put there. A key that is present
    // with a wrong value, null included, is refused.
    if (!node.contains(key))
        return true;
    const Json& v = node[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        error = fmt::format("\"{}\" must be an array of three numbers", key);
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// Deeper trees are refused: nothing the game builds nests further, and a hostile asset must not run
// the builder (or later walks of the tree) out of stack.
constexpr int kMaxTreeDepth = 24;

bool build(World& world, const Json& node, Object* parent, const std::string& path, int depth, Object*& made,
           std::string& error) {
    // The top object has depth 1, so 24 levels pass and the 25th is refused before it is created.
    if (depth > kMaxTreeDepth) {
        error = fmt::format("{}: nested deeper than {} objects", path, kMaxTreeDepth);
        return false;
    }
    if (!node.is_object()) {
        error = fmt::format("{}: an element must be an object", path);
        return false;
    }
    std::string name = "Object";
    if (node.contains("name")) {
        if (!node["name"].is_string()) {
            error = fmt::format("{}: \"name\" must be a string", path);
            return false;
        }
        name = node["name"].get<std::string>();
    }
    // Names the element in messages, such as "Door/Arrow1" for a child of "Door".
    const std::string here = path.empty() ? name : path + "/" + name;
    bool active = true;
    if (node.contains("active")) {
        if (!node["active"].is_boolean()) {
            error = fmt::format("{}: \"active\" must be true or false", here);
            return false;
        }
        active = node["active"].get<bool>();
    }
    glm::vec3 pos(0.0f), rot(0.0f), scale(1.0f);
    std::string vecError;
    if (!readVec3(node, "position", pos, vecError) || !readVec3(node, "rotation", rot, vecError) ||
        !readVec3(node, "scale", scale, vecError)) {
        error = fmt::format("{}: {}", here, vecError);
        return false;
    }
    // The tree is built under an inactive holder, so components wake only once it stands whole.
    Object* o = world.createObject(name, parent);
    made = o;
    // Under the inactive holder this only records the flag; it takes effect when instantiate()
    // moves the tree.
    o->setActive(active);
    o->setLocalPosition(pos);
    o->setLocalEulerAngles(rot);
    o->setLocalScale(scale);
    if (node.contains("components")) {
        const Json& comps = node["components"];
        if (!comps.is_array()) {
            error = fmt::format("{}: \"components\" must be an array", here);
            return false;
        }
        for (const Json& c : comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                error = fmt::format("{}: every component needs a \"type\" string", here);
                return false;
            }
            const std::string type = c["type"].get<std::string>();
            Component* comp = ComponentRegistry::create(type, *o);
            if (!comp) {
                error = fmt::format("{}: unknown component type \"{}\"", here, type);
                return false;
            }
            std::string propError;
            // Runs while the object is still inactive, so the properties are in place before the
            // component is enabled.
            if (!comp->loadProperties(c, propError)) {
                error = fmt::format("{}: {}: {}", here, type, propError);
                return false;
            }
        }
    }
    if (node.contains("children")) {
        const Json& kids = node["children"];
        if (!kids.is_array()) {
            error = fmt::format("{}: \"children\" must be an array", here);
            return false;
        }
        for (const Json& k : kids) {
            Object* child = nullptr;
            // A fault returns straight up through all levels and leaves the objects made so far
            // under the holder, for instantiate() to remove.
            if (!build(world, k, o, here, depth + 1, child, error))
                return false;
        }
    }
    return true;
}

}  // namespace

void ComponentRegistry::add(std::string type, Factory factory) {
    // Registering a name again replaces the earlier factory.
    registry()[std::move(type)] = std::move(factory);
}

bool ComponentRegistry::has(std::string_view type) {
    return registry().count(type) > 0;
}

Component* ComponentRegistry::create(std::string_view type, Object& object) {
    auto it = registry().find(type);
    return it == registry().end() ? nullptr : it->second(object);
}

namespace prefab {

Object* instantiate(World& world, const Json& node, Object* parent, std::string_view source,
                    std::string& error) {
    // A holder keeps the new tree inactive until it is complete.
    Object* holder = world.createObject("<prefab>", nullptr);
    holder->setActive(false);
    Object* made = nullptr;
    std::string inner;
    const bool ok = build(world, node, holder, "", 1, made, inner);
    if (!ok) {
        // Puts the source in front of the element path, as in "UI/Door: Door/Arrow1: ...".
        error = fmt::format("{}: {}", source, inner);
        world.destroy(holder);
        return nullptr;
    }
    // Must come before the holder is destroyed, which would take the tree with it. Passing false
    // keeps the local transform from the JSON, now relative to the new parent. If that parent is
    // active, or there is none, the components wake inside this call, before the caller has the
    // pointer.
    made->setParent(parent, false);
    world.destroy(holder);
    return made;
}

Object* load(World& world, std::string_view resourcePath, Object* parent) {
    std::string error;
    auto json = world.resources().json(resourcePath, error);
    if (!json) {
        log::error("Prefab: cannot load. path={} error={}", resourcePath, error);
        return nullptr;
    }
    Object* o = instantiate(world, *json, parent, resourcePath, error);
    if (!o)
        log::error("Prefab: cannot instantiate. path={} error={}", resourcePath, error);
    return o;
}

}  // namespace prefab
}  // namespace engine
