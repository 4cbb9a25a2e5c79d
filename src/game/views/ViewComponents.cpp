/*
 * Fills the component registry in one pass: the UI toolkit's own types first, then the view
 * controllers and their parts, and last the play view's set through RegisterPlayViewComponents.
 */
#include "game/views/ViewComponents.h"

#include "engine/core/Prefab.h"
#include "engine/ui/UiSystem.h"
#include "game/views/GiftCodeEntryButton.h"
#include "game/views/HomeViewController.h"
#include "game/views/IAPProductController.h"
#include "game/views/IAPViewController.h"
#include "game/views/IconPicture.h"
#include "game/views/LevelViewController.h"
#include "game/views/LoadingViewController.h"
#include "game/views/PlayViewComponents.h"
#include "game/views/SettingPanelController.h"
#include "game/views/StoreItemControllers.h"

namespace Quillory {

// The quoted string is the key, not the C++ type: it has to match the name written in the view
// assets, so a renamed class keeps its old string unless the assets change too. A new component
// needs its line here, or in RegisterPlayViewComponents when it belongs to the play view.
void RegisterViewComponents() {
    engine::ui::registerUiComponents();
    engine::ComponentRegistry::add<HomeViewController>("HomeViewController");
    engine::ComponentRegistry::add<SettingPanelController>("SettingPanelController");
    engine::ComponentRegistry::add<LoadingViewController>("LoadingViewController");
    engine::ComponentRegistry::add<LevelViewController>("LevelViewController");
    engine::ComponentRegistry::add<IconPicture>("IconPicture");
    engine::ComponentRegistry::add<GiftCodeEntryButton>("GiftCodeEntryButton");
    engine::ComponentRegistry::add<IAPViewController>("IAPViewController");
    engine::ComponentRegistry::add<IAPProductController>("IAPProductController");
    engine::ComponentRegistry::add<IAPRewardItemController>("IAPRewardItemController");
    engine::ComponentRegistry::add<PurchasedItemController>("PurchasedItemController");
    RegisterPlayViewComponents();
}

}  // namespace Quillory
