/*
 * Runs the adapter's steps in order, set-up, completion, then entry, with the wait before entry
 * hosted as a routine on the runner.
 */
#include "game/scenes/MireloOnlineBootstrapper.h"

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/scenes/MireloProjectStartupAdapter.h"
#include "game/views/ViewManager.h"

namespace Quillory {

MireloProjectStartupAdapter& MireloOnlineBootstrapper::StartupAdapter() {
    // Built on the first call and then shared, so each start-up step reaches the same adapter.
    static MireloProjectStartupAdapter adapter;
    return adapter;
}

void MireloOnlineBootstrapper::BeginFromHome(engine::Component* runner) {
    StartupAdapter().InitializeProjectRuntime();
    // No online start-up runs in this build: it is complete as soon as it is asked for.
    StartupAdapter().OnOnlineBootstrapCompleted();
    OnBootstrapCompleted(engine::Ref<engine::Component>(runner));
}

void MireloOnlineBootstrapper::OnBootstrapCompleted(engine::Ref<engine::Component> runner) {
    engine::Component* host = runner.get();
    // With no active object to host the routine, entry happens at once, without waiting for the
    // view manager.
    if (!host || !host->object().activeInHierarchy()) {
        CompleteBootstrapEntry();
        return;
    }
    host->startRoutine(CREnterWhenReady());
}

engine::Routine MireloOnlineBootstrapper::CREnterWhenReady() {
    co_await engine::NextFrame{};
    // Gives up after 120 passes: with the frame above, entry comes after at most 121 frames, view
    // manager or not.
    for (int i = 0; i < MaxViewManagerWaitFrames && !ViewManager::Instance(); ++i)
        co_await engine::NextFrame{};
    CompleteBootstrapEntry();
}

void MireloOnlineBootstrapper::CompleteBootstrapEntry() {
    StartupAdapter().EnterProject();
}

}  // namespace Quillory
