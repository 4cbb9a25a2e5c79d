/*
 * Flushes the preferences before any display is touched, then prompts the coin listeners, the
 * store view and the in-game view in turn, passing over whichever does not exist at the moment.
 */
#include "game/online/MireloUiRefresh.h"

#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "game/progress/CoinManager.h"
#include "game/views/IAPViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {

void MireloUiRefresh::RefreshAfterReward() {
    if (engine::World* world = engine::World::current())
        if (auto* prefs = world->services().find<engine::Preferences>())
            prefs->flush();
    if (CoinManager* coins = CoinManager::Instance())
        coins->NotifyTotalCoinsChanged();
    if (ViewManager* views = ViewManager::Instance()) {
        if (auto* store = views->StoreView())
            store->RefreshTotalCoinsText();
        // RefreshPlayerDataUi is reached through the concrete type; a null or different view fails
        // the cast and is skipped.
        if (auto* ingame = dynamic_cast<IngameViewController*>(views->IngameViewController()))
            ingame->RefreshPlayerDataUi();
    }
}

}  // namespace Quillory
