#pragma once
// Starts the game from the home scene. The start-up runs the adapter's runtime set-up, then (once
// the online start-up is done; without an online layer that is at once) waits on the runner for a
// frame and for the view manager (at most 120 more frames) and enters the game: the coin display is
// refreshed and the home view shown. When the runner is gone by then, the entry completes at once.
#include <memory>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Component;
}

namespace Quillory {

class MireloProjectStartupAdapter;

class MireloOnlineBootstrapper {
  public:
    static constexpr int MaxViewManagerWaitFrames = 120;

    MireloOnlineBootstrapper() = delete;

    static MireloProjectStartupAdapter& StartupAdapter();
    static void BeginFromHome(engine::Component* runner);

  private:
    static void OnBootstrapCompleted(engine::Ref<engine::Component> runner);
    static void CompleteBootstrapEntry();
    static engine::Routine CREnterWhenReady();
};

}  // namespace Quillory
