#pragma once
// Owns the running routines of one world and resumes them in the routine phase of each frame.
// See Routine.h for the rules the game relies on.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

struct RoutineState : std::enable_shared_from_this<RoutineState> {
    enum class Wait { None, Frame, Seconds, Unscaled, Until, While, Other };

    RoutineScheduler* scheduler = nullptr;
    Routine::Handle handle;
    Ref<Object> host;
    const Object* hostRaw = nullptr;
    const Component* owner = nullptr;

    Wait wait = Wait::None;
    std::int64_t waitFrame = 0;
    double waitStart = 0.0;
    double waitDuration = 0.0;
    std::function<bool()> condition;
    std::vector<std::weak_ptr<RoutineState>> waiters;

    bool executing = false;
    bool stopped = false;
    bool finished = false;
};

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const FrameClock& clock) : clock_(clock) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle start(Routine routine, Object& host, const Component* owner);
    void stop(const std::shared_ptr<RoutineState>& state);
    void stopAllOfHost(const Object* host);
    void stopAllOfOwner(const Component* owner);
    void stopEverything();

    // The routine phase of a frame: resumes every routine whose wait is due.
    void tick();

    std::size_t runningCount() const;
    const FrameClock& clock() const { return clock_; }

    // Used by the awaitables.
    void waitFrame(RoutineState& s);
    void waitSeconds(RoutineState& s, double seconds, bool unscaled);
    void waitCondition(RoutineState& s, std::function<bool()> condition, bool whileTrue);
    bool waitOther(RoutineState& waiter, const std::shared_ptr<RoutineState>& target);

  private:
    void resume(const std::shared_ptr<RoutineState>& s);
    void finish(const std::shared_ptr<RoutineState>& s);
    bool due(RoutineState& s) const;

    const FrameClock& clock_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    template <class Key>
    void stopListed(const std::unordered_map<Key, std::vector<RoutineState*>>& index, Key key);

    // The unfinished routines of each host and of each starting component, so that deactivating
    // or destroying one costs what it runs, not what the world runs.
    std::unordered_map<const Object*, std::vector<RoutineState*>> byHost_;
    std::unordered_map<const Component*, std::vector<RoutineState*>> byOwner_;
};

}  // namespace engine
