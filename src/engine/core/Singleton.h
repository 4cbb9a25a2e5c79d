#pragma once
// The two single-instance policies of the game's managers, for components:
//   KeepFirst  long-lived managers: the first instance stays; a later one destroys its own object.
//   Replace    scene-level managers: the newest instance replaces the older one.
// Instance() is absent until an instance has woken, and again after it is destroyed. A derived class
// that overrides awake() or onDestroy() calls the base version first.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

enum class SingletonPolicy { KeepFirst, Replace };

template <class T, SingletonPolicy Policy>
class Singleton : public Component {
  public:
    static T* Instance() { return instance_; }

  protected:
    void awake() override {
        if (instance_ && instance_ != this) {
            if constexpr (Policy == SingletonPolicy::KeepFirst) {
                rejected_ = true;
                object().destroy();
                return;
            }
        }
        instance_ = static_cast<T*>(this);
    }
    void onDestroy() override {
        if (instance_ == this)
            instance_ = nullptr;
    }
    // True for a later KeepFirst instance, which is being destroyed; its awake() should stop here.
    bool rejected() const { return rejected_; }

  private:
    static inline T* instance_ = nullptr;
    bool rejected_ = false;
};

}  // namespace engine
