#pragma once
// The UI over the level map: the home button, the current-level button and the confirm panel that
// names a tapped level and starts it.
//
// Children it expects: "TopBar/HomeButton", "BottomBar/CurrentLevelButton", "ConfirmPanel" with
// "Card/Header/LevelText", "Card/Stars/LeftStar", "Card/Stars/CenterStar", "Card/Stars/RightStar",
// "Card/StartButton" and "Card/CloseButton".
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "game/views/BaseViewController.h"

#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "game/views/ILevelMap.h"

namespace Quillory {

class LevelViewController : public BaseViewController {
  public:
    LevelViewController() { viewType = ViewType::LEVEL_VIEW; }

    glm::vec4 lockedColor{0.5f, 0.5f, 0.5f, 1.0f};
    glm::vec4 unlockedColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    std::int32_t targetLevel = 0;

    void OnShow() override;
    void OnClose() override;
    void ShowConfirmPanel(std::int32_t level);

    void OnClickStartButton();
    void OnClickCloseButton();
    void OnClickCurrentLevelButton();
    void OnClickHomeButton();

    engine::Object* confirmPanel() const { return confirmPanel_.get(); }
    engine::ui::Label* levelText() const { return levelText_.get(); }
    engine::ui::Picture* leftStar() const { return stars_[0].get(); }
    engine::ui::Picture* centerStar() const { return stars_[1].get(); }
    engine::ui::Picture* rightStar() const { return stars_[2].get(); }

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;

  private:
    // The level map of the scene, found when the view shows.
    ILevelMap* LevelMap();

    engine::Ref<engine::Object> confirmPanel_;
    engine::Ref<engine::ui::Label> levelText_;
    engine::Ref<engine::ui::Picture> stars_[3];
    engine::Ref<engine::Component> levelMap_;
};

}  // namespace Quillory
