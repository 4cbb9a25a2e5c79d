#pragma once
// Starts the game from the home scene: runs the start-up adapter's runtime set-up, opens the online
// loading card and starts (or joins) the online start-up. Once that is done it waits on the runner
// for a frame and for the view manager (at most 120 more frames) and enters the game: the loading
// card closes, the coin and tool displays are refreshed and the home view shown. When the runner is
// gone by then, the entry completes at once.
//
// When the game is set up (GameSetup::Register), Install hands the online layer the game's side in
// the world's services: the adapters of the online imports table (reward, purchase reward, cloud
// save, gift code, legal locale, the sign-in screen, the loading-scene target of a restart, the
// account's keys, the celebration of a purchase, the button sound, the start-up adapter), keeping
// the service replacements the composition root put there; the cloud-save trigger of the play and
// view layers; and the views' online actions.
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
    static void Install(engine::World& world);
    // The next start-up completes offline (no server) and enters the level instead of the home view.
    static void EnterLevelOffline(engine::World& world, int level);
    // Whether the start-up goes on into a level instead of the home view.
    static bool EntersLevel();

  private:
    static void OnBootstrapCompleted(engine::Ref<engine::Component> runner);
    static void CompleteBootstrapEntry();
    static engine::Routine CREnterWhenReady();
};

}  // namespace Quillory
