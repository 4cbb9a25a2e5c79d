#pragma once
// Registers the views' components by name for view assets: "HomeViewController",
// "SettingPanelController", "LoadingViewController", "LevelViewController" and "RoundedPicture",
// with the UI toolkit's own types. Idempotent.
namespace Quillory {

void RegisterViewComponents();

}  // namespace Quillory
