#include "game/scenes/HomeManager.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/scenes/MireloOnlineBootstrapper.h"
#include "game/scenes/MireloProjectStartupAdapter.h"
#include "game/scenes/PlayerNoticeController.h"

namespace Quillory {

bool HomeManager::EnsureTessivanePlayerData() {
    return MireloProjectStartupAdapter::EnsureProjectData();
}

void HomeManager::awake() {
    EnsureTessivanePlayerData();
    world().setTargetFrameRate(MireloProjectStartupAdapter::TargetFrameRate);
    PlayerNoticeController::Ensure(world());
    MireloOnlineBootstrapper::BeginFromHome(this);
}

}  // namespace Quillory
