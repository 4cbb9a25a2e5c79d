/*
 * The start-up steps are thin calls into the player record, the world, the display refresh and the
 * view manager, and they share no state of their own. The steps that need a world or a view
 * manager skip that part when there is none.
 */
#include "game/scenes/MireloProjectStartupAdapter.h"

#include "engine/core/World.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/MireloUiRefresh.h"
#include "game/views/ViewManager.h"

namespace Quillory {

bool MireloProjectStartupAdapter::EnsureProjectData() {
    return PlayerDataHandler::CreateFirstRunDataIfMissing();
}

void MireloProjectStartupAdapter::InitializeProjectRuntime() {
    // Whether a record was just created makes no difference here, so the result is dropped.
    EnsureProjectData();
    if (engine::World* world = engine::World::current())
        world->setTargetFrameRate(TargetFrameRate);
}

void MireloProjectStartupAdapter::OnOnlineBootstrapCompleted() {
    MireloUiRefresh::RefreshAfterReward();
}

void MireloProjectStartupAdapter::EnterProject() {
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::HOME_VIEW);
}

}  // namespace Quillory
