#include "game/scenes/MireloProjectStartupAdapter.h"

#include "engine/core/World.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/ViewManager.h"

namespace Quillory {

bool MireloProjectStartupAdapter::EnsureProjectData() {
    return PlayerDataHandler::CreateFirstRunDataIfMissing();
}

void MireloProjectStartupAdapter::InitializeProjectRuntime() {
    EnsureProjectData();
    if (engine::World* world = engine::World::current())
        world->setTargetFrameRate(TargetFrameRate);
}

void MireloProjectStartupAdapter::OnOnlineBootstrapCompleted() {
    if (CoinManager* coins = CoinManager::Instance())
        coins->NotifyTotalCoinsChanged();
}

void MireloProjectStartupAdapter::EnterProject() {
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::HOME_VIEW);
}

}  // namespace Quillory
