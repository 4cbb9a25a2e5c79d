#pragma once
// Behaviour attached to an object. Lifecycle, in order, each at most once except enable/disable:
//   awake      when the object is first active in the hierarchy (at once if it already is)
//   onEnable   each time the component becomes enabled while its object is active
//   start      before the component's first update
//   update     once per frame while enabled and active, with the frame time in seconds
//   onDisable  each time it stops being enabled-and-active (also before onDestroy)
//   onDestroy  when the component or its object is destroyed
#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Object;
class World;

class Component : public Entity {
  public:
    ~Component() override = default;

    Object& object() const { return *object_; }
    World& world() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    void destroy();

    // Routines hosted by this component's object (see Routine.h for the rules).
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    // Stops the routines this component started.
    void stopAllRoutines();

    // Reads the component's settings from a prefab or scene asset. Unknown members are ignored;
    // returns false with a message when a member has the wrong type.
    virtual bool loadProperties(const nlohmann::ordered_json& props, std::string& error) {
        (void)props;
        (void)error;
        return true;
    }

  protected:
    Component() = default;
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update(float dt) { (void)dt; }
    virtual void onDisable() {}
    virtual void onDestroy() {}

  private:
    friend class Object;
    friend class World;
    void refreshEnabledState();
    void runDestroy();

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // enabled and active: onEnable has run without a matching onDisable
};

}  // namespace engine
