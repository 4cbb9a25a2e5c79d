#include "game/online/MireloProjectStartupAdapter.h"

#include <string>
#include <utility>

#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/online/MireloOnlineBootstrapper.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"

namespace Quillory {

bool MireloProjectStartupAdapter::EnsureProjectData() {
    return PlayerDataHandler::CreateFirstRunDataIfMissing();
}

void MireloProjectStartupAdapter::InitializeProjectRuntime() {
    EnsureProjectData();
    if (engine::World* world = engine::World::current())
        world->setTargetFrameRate(MireloOnlineBootstrapper::TargetFrameRate);
}

void MireloProjectStartupAdapter::OnOnlineBootstrapCompleted() {
    PlayerRecordEvents::Raise();
}

void MireloProjectStartupAdapter::EnterProject() {
    ViewManager* views = ViewManager::Instance();
    if (!views)
        return;
    const std::string& scene = views->world().scenes().activeScene();
    if (!scene.empty() && scene != SceneNames::Home)
        return;  // the player is in another scene already: that screen stays as it is
    if (const std::optional<int> level = std::exchange(EntryLevel, std::nullopt)) {
        // As a level chosen on the map: the play scene takes the target level.
        PlayerDataHandler::UpdateTargetLevel(*level);
        views->world().scenes().loadScene(SceneNames::Ingame);
        return;
    }
    views->OnShowView(ViewType::HOME_VIEW);
}

}  // namespace Quillory
