#pragma once
// Registers the views' components by name for view assets: "HomeViewController",
// "SettingPanelController", "LoadingViewController", "LevelViewController", the
// store's "IAPViewController", "IAPProductController", "IAPRewardItemController" and
// "PurchasedItemController", with the UI toolkit's own types. Idempotent.
namespace Quillory {

void RegisterViewComponents();

}  // namespace Quillory
