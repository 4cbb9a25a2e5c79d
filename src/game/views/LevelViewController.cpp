/*
 * Runs the map screen's buttons and the panel that confirms a chosen level. ShowConfirmPanel()
 * remembers the level and fills the panel; the start button then stores that level as the target
 * and loads the play scene, so the panel has to be shown for a level first.
 */
#include "game/views/LevelViewController.h"

#include <string>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Properties.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

using engine::ui::Button;

void LevelViewController::awake() {
    confirmPanel_ = Child("ConfirmPanel");
    levelText_ = ChildComponent<engine::ui::Label>("ConfirmPanel/Card/Header/LevelText");
    stars_[0] = ChildComponent<engine::ui::Picture>("ConfirmPanel/Card/Stars/LeftStar");
    stars_[1] = ChildComponent<engine::ui::Picture>("ConfirmPanel/Card/Stars/CenterStar");
    stars_[2] = ChildComponent<engine::ui::Picture>("ConfirmPanel/Card/Stars/RightStar");
    const std::pair<const char*, void (LevelViewController::*)()> buttons[] = {
        {"ConfirmPanel/Card/StartButton", &LevelViewController::OnClickStartButton},
        {"ConfirmPanel/Card/CloseButton", &LevelViewController::OnClickCloseButton},
        {"BottomBar/CurrentLevelButton", &LevelViewController::OnClickCurrentLevelButton},
        {"TopBar/HomeButton", &LevelViewController::OnClickHomeButton},
    };
    for (const auto& [path, handler] : buttons)
        if (auto* button = ChildComponent<Button>(path))
            button->onClick.add([this, handler = handler] { (this->*handler)(); }, this);
}

void LevelViewController::OnShow() {
    if (engine::Object* panel = confirmPanel_.get())
        panel->setActive(false);
    // Called only to fill the cached reference ahead of the first tap; if no map is found yet, the
    // next call searches again.
    LevelMap();
}

// ILevelMap is not a component type, so the map is cached as a Component reference and cast back
// on each call. Callers must expect null when the world has no map.
ILevelMap* LevelViewController::LevelMap() {
    if (!levelMap_)
        if (ILevelMap* map = world().findComponent<ILevelMap>())
            levelMap_ = dynamic_cast<engine::Component*>(map);
    return dynamic_cast<ILevelMap*>(levelMap_.get());
}

void LevelViewController::OnClose() {
    if (engine::Object* panel = confirmPanel_.get())
        panel->setActive(false);
    object().setActive(false);
}

void LevelViewController::ShowConfirmPanel(std::int32_t level) {
    targetLevel = level;
    if (engine::ui::Label* text = levelText_.get())
        text->text = "LEVEL: " + std::to_string(level);
    if (engine::Object* panel = confirmPanel_.get())
        panel->setActive(true);
    // The stars earned there light up, from the left; a level never won shows none.
    const std::int32_t earned = PlayerDataHandler::GetStar(level);
    // With two stars earned, indices 0 and 1 pass the test and the right star keeps the locked
    // colour.
    for (std::size_t i = 0; i < std::size(stars_); ++i)
        if (engine::ui::Picture* p = stars_[i].get())
            p->color = static_cast<std::int32_t>(i) < earned ? unlockedColor : lockedColor;
}

void LevelViewController::OnClickStartButton() {
    ViewSounds::PlayButton();
    // Stored before the scene change begins, so the choice is already in the player data when the
    // play scene starts.
    PlayerDataHandler::UpdateTargetLevel(targetLevel);
    LoadScene(SceneNames::Ingame, 0.25f);
}

void LevelViewController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    if (engine::Object* panel = confirmPanel_.get())
        panel->setActive(false);
}

void LevelViewController::OnClickCurrentLevelButton() {
    ViewSounds::PlayButton();
    if (ILevelMap* map = LevelMap())
        map->SnapToCurrent();
}

void LevelViewController::OnClickHomeButton() {
    ViewSounds::PlayButton();
    LoadScene(SceneNames::Home, 0.25f);
}

bool LevelViewController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    // Reading stops at the first failure, so error keeps that failure's message and the colours
    // after it keep their values.
    return BaseViewController::loadProperties(props, error) &&
           engine::ui::props::readColor(props, "lockedColor", lockedColor, error) &&
           engine::ui::props::readColor(props, "unlockedColor", unlockedColor, error);
}

}  // namespace Quillory
