#pragma once
// Brings the billing library's answers, which arrive on Java threads, to the main thread: listeners
// queue an action from any thread, and the dispatcher on its persistent object
// "GooglePlayBillingDispatcher" runs the queued actions in order every frame.
//
// - The queue belongs to the process, not to the component, so a Java thread never touches a
//   component that the main thread may be destroying; actions queued while no dispatcher lives
//   run once one exists.
// - An action that throws stops that frame's draining (the error is logged); the actions behind it
//   run on the next frame.
#include <cstddef>
#include <functional>

#include "engine/core/Singleton.h"

namespace online {

class BillingCallbackDispatcher final
    : public engine::Singleton<BillingCallbackDispatcher, engine::SingletonPolicy::KeepFirst> {
  public:
    static constexpr const char* ObjectName = "GooglePlayBillingDispatcher";
    using Action = std::function<void()>;

    // The living dispatcher, or a new one on a new persistent object of the current world; null
    // without a world.
    static BillingCallbackDispatcher* EnsureInstance();
    static BillingCallbackDispatcher* instance() { return Instance(); }

    // Any thread.
    static void Enqueue(Action action);
    static std::size_t Pending();
    // Runs the queued actions in order until the queue is empty or one throws; how many ran to
    // their end.
    static std::size_t Drain();

    void update(float dt) override;
};

}  // namespace online
