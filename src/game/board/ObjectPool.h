#pragma once
// A list of reusable scene objects of one kind. An object is in use while its own active flag is
// on and free while it is off; callers activate what they get and free it by deactivating it. The
// list holds every object the pool ever made, in creation order, and never shrinks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/board/PoolSlot.h"

namespace Quillory {

template <class T>
class ObjectPool {
  public:
    // Builds one object of the kind (with its children and components) and returns its component.
    using Template = std::function<T*(engine::World&)>;

    explicit ObjectPool(std::string kind) : kind_(std::move(kind)) {}

    // The configured template; without one a bare object named after the kind carries T.
    Template prefab;

    // The first object whose own active flag is off; when there is none, a new one made from the
    // template at the world origin, unturned, without parent, inactive, appended to the list.
    // Absent only when the template builds nothing.
    T* Get(engine::World& world);

    const std::vector<engine::Ref<T>>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

  private:
    struct Slot {
        engine::Ref<T> item;
        engine::Ref<PoolSlot> marker;
    };

    T* Create(engine::World& world);

    std::string kind_;
    std::vector<engine::Ref<T>> items_;
    std::vector<Slot> slots_;
    std::shared_ptr<PoolCursor> cursor_ = std::make_shared<PoolCursor>();
};

template <class T>
T* ObjectPool<T>::Get(engine::World& world) {
    std::size_t& first = cursor_->firstCandidate;
    for (std::size_t i = first; i < slots_.size(); ++i) {
        T* item = slots_[i].item.get();
        PoolSlot* marker = slots_[i].marker.get();
        if (item && !item->object().activeSelf())
            return item;
        // Destroyed objects never come back; live ones report when they stop being live.
        const bool knownBusy = !item || (marker && marker->isActiveAndEnabled());
        if (i == first && knownBusy)
            ++first;
    }
    return Create(world);
}

template <class T>
T* ObjectPool<T>::Create(engine::World& world) {
    T* item = nullptr;
    if (prefab) {
        item = prefab(world);
    } else {
        item = world.createObject(kind_)->template addComponent<T>();
    }
    if (!item) {
        engine::log::error("PoolManager: the {} template built nothing", kind_);
        return nullptr;
    }
    engine::Object& o = item->object();
    o.setParent(nullptr, false);
    o.setPosition(glm::vec3(0.0f));
    o.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    o.setActive(false);
    const std::size_t index = slots_.size();
    auto* marker = o.addComponent<PoolSlot>(std::weak_ptr<PoolCursor>(cursor_), index);
    items_.emplace_back(item);
    slots_.push_back({engine::Ref<T>(item), engine::Ref<PoolSlot>(marker)});
    return item;
}

}  // namespace Quillory
