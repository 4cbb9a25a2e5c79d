#pragma once
// The runtime of one game process (or of one test): its objects, the frame loop, routines, scenes,
// time, randomness, resources and platform services.
//
// One frame, step(dt):
//   1. a scene load requested earlier takes place
//   2. frame hooks: platform events, then input state (World::FrameHook::beginFrame)
//   3. the clock advances by dt
//   4. every active, enabled component: start (once), then update(dt), in creation order
//   5. routines whose waits are due
//   6. frame hooks: rendering (endFrame)
//   7. memory of destroyed objects is released
//
// The newest world is the current one (World::current()), for the static facades of the game.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Services.h"

namespace engine {

class Resources;
class SceneManager;

struct WorldConfig {
    std::string resourceDir;  // empty: the packaged resources of the build
    std::uint64_t seed = 0x5eed5eedULL;
};

class World {
  public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();

    // --- Objects
    Object* createObject(std::string name, Object* parent = nullptr);
    void destroy(Object* object);
    // A root object by name, or a path below one ("Canvas/Home/PlayButton"); active or not.
    Object* find(std::string_view path) const;
    const std::vector<Object*>& roots() const;
    std::size_t objectCount() const;
    template <class T>
    T* findComponent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const;

    // --- Frame loop
    void step(double dt);
    const FrameClock& time() const { return clock_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Called at the start (events, input) and end (rendering) of every frame.
    class FrameHook {
      public:
        virtual ~FrameHook() = default;
        virtual void beginFrame(World& world) { (void)world; }
        virtual void endFrame(World& world) { (void)world; }
        int order = 0;  // lower runs first
    };
    void addFrameHook(FrameHook* hook);
    void removeFrameHook(FrameHook* hook);

    // --- Services
    RoutineScheduler& routines() { return routines_; }
    Random& random() { return random_; }
    Resources& resources() { return *resources_; }
    SceneManager& scenes() { return *scenes_; }
    Services& services() { return services_; }

    // Application events, raised by the platform (focus lost / regained, quit requested).
    Event<bool> applicationPause;
    Event<> applicationQuit;
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

  private:
    friend class Object;
    friend class Component;
    friend class SceneManager;
    void registerComponent(Component* c) { components_.push_back(c); }
    void onRootChanged(Object* object, bool isRoot);
    // Roots leave their list as holes (their slot cleared), closed up once they pile up or when the
    // list is read: leaving stays constant time however many roots the scene has.
    void compactRoots() const;
    void releaseDestroyed();
    void destroyAllExceptPersistent();

    FrameClock clock_;
    RoutineScheduler routines_{clock_};
    Random random_;
    Services services_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::shared_ptr<Object>> objects_;
    mutable std::vector<Object*> roots_;  // in order; a null slot is a root that left
    mutable std::size_t rootHoles_ = 0;
    std::vector<Component*> components_;
    std::vector<FrameHook*> hooks_;
    bool hasDestroyed_ = false;
    bool quitRequested_ = false;
    int targetFrameRate_ = 60;
    World* previous_ = nullptr;
};

template <class T>
T* World::findComponent(bool includeInactive) const {
    for (Object* r : roots_)
        if (T* t = r ? r->getComponentInChildren<T>(includeInactive) : nullptr)
            return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::findComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (Object* r : roots_) {
        if (!r)
            continue;
        auto sub = r->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

}  // namespace engine
