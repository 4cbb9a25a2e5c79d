#pragma once
// Objects of the scene: a name, an active flag, a place in the hierarchy, a transform and components.
//
// Contracts:
// - Objects are made by World::createObject (or by instantiating a prefab) and owned by the world.
// - An object is active in the hierarchy only when it and all its parents are active. Deactivating
//   one disables its components (onDisable) and ends the routines hosted by it and its children.
// - destroy() takes effect at once: components get onDisable and onDestroy, routines end, children
//   are destroyed too, and every Ref to them reads as absent. Memory is released at the end of the
//   frame, so a raw pointer held during the current call stays valid until then.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class World;

// Builds a rotation from Euler angles in degrees, applied about z, then x, then y. About the vertical
// axis a positive angle turns +z towards +x.
glm::quat eulerToQuat(const glm::vec3& degrees);
// The inverse of eulerToQuat, each angle in [0, 360).
glm::vec3 quatToEuler(const glm::quat& q);

class Object final : public Entity {
  public:
    Object(World& world, std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- Active state
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Survives every scene load (only meaningful on root objects; children follow their root).
    bool persistent() const;
    void setPersistent(bool persistent) { persistent_ = persistent; }

    // --- Hierarchy
    Object* parent() const { return parent_; }
    Object* root();
    const std::vector<Object*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Object* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // Reparents; with keepWorld the world position, rotation and scale are kept.
    void setParent(Object* parent, bool keepWorld = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    // A child by a path of names below this object, such as "Card/AgreementRow/TermsLink";
    // inactive children are found too. Absent when any step is missing.
    Object* find(std::string_view path) const;
    bool isChildOf(const Object* ancestor) const;

    // --- Transform (local values are relative to the parent)
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    void setLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const glm::vec3& s) { localScale_ = s; }
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 forward() const;  // local +z in world space
    glm::vec3 right() const;    // local +x
    glm::vec3 up() const;       // local +y
    void translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Turns this object about its own axes by Euler angles in degrees.
    void rotate(const glm::vec3& eulerDegrees) {
        setLocalRotation(localRotation_ * eulerToQuat(eulerDegrees));
    }

    // --- Components
    template <class T, class... A>
    T* addComponent(A&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    void destroy();

  private:
    friend class World;
    friend class Component;
    Component* attach(std::shared_ptr<Component> component);
    void refreshActive(bool parentActive);
    void destroyNow();

    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    World* world_;
    std::size_t rootSlot_ = kNoSlot;  // the place in the world's roots while this is one
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::shared_ptr<Component>> components_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T, class... A>
T* Object::addComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
}

template <class T>
T* Object::getComponent() const {
    for (const auto& c : components_) {
        if (c->destroyed())
            continue;
        if (auto* t = dynamic_cast<T*>(c.get()))
            return t;
    }
    return nullptr;
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_)
        return nullptr;
    if (T* t = getComponent<T>())
        return t;
    for (Object* ch : children_)
        if (T* t = ch->getComponentInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_)
        return out;
    for (const auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
    for (Object* ch : children_) {
        auto sub = ch->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* Object::getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>())
            return t;
    return nullptr;
}

}  // namespace engine
