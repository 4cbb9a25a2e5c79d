#pragma once
// Starts the game from the home scene: runs the start-up adapter's runtime set-up, opens the online
// loading card and starts (or joins) the online start-up. Once that is done it waits on the runner
// for a frame and for the view manager (at most 120 more frames) and enters the game: the loading
// card closes, the coin and tool displays are refreshed and the home view shown. When the runner is
// gone by then, the entry completes at once.
//
// Before the first start-up the game's adapters are registered with the online layer (reward,
// purchase reward, legal locale, the sign-in screen, the loading-scene target of a restart, the
// start-up adapter) and the game's cloud-save triggers are pointed at the online runtime.
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace Quillory {

class MireloProjectStartupAdapter;

class MireloOnlineBootstrapper {
  public:
    static constexpr int MaxViewManagerWaitFrames = 120;
    static constexpr float InitialProgress = 0.05f;
    static constexpr int TargetFrameRate = 60;

    MireloOnlineBootstrapper() = delete;

    static MireloProjectStartupAdapter& StartupAdapter();
    static void BeginFromHome(engine::Component* runner);
    // Registers the game's side with the online layer unless a start-up adapter is registered
    // already (a test may register its own first).
    static void RegisterOnlineAdapters();
    // The next start-up completes offline (no server) and enters the level instead of the home view.
    static void EnterLevelOffline(int level);
    // Whether the start-up goes on into a level instead of the home view.
    static bool EntersLevel();
    // Installs the views' online actions (MireloOnlineActions) in the world's services.
    static void InstallOnlineActions(engine::World& world);

  private:
    static void OnBootstrapCompleted(engine::Ref<engine::Component> runner);
    static void CompleteBootstrapEntry();
    static engine::Routine CREnterWhenReady();
};

}  // namespace Quillory
