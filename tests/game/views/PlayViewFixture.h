#pragma once
// The play scene with the real in-game, revive and end-game views from their view assets, under a
// view manager, on the stepped clock of PlayFixture. The controller's view requests are recorded
// and then shown through the view manager.
#include "engine/ui/Button.h"
#include "game/play/PlayFixture.h"
#include "game/views/EndGameViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/ReviveViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory::testing {

class PlayViewFixture : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        auto* manager = world->createObject("ViewManager")->addComponent<ViewManager>();
        manager->createEventDispatcher = false;
        views = manager;
    }
    void StartViewLevel(int n, bool tutorialWatched = true) {
        StartLevel(n, tutorialWatched);
        // Real views instead of the stand-in: the in-game view registers itself when shown.
        play->SetIngameView(nullptr);
        play->onShowView = [this](IngameManager::ViewRequest v) {
            shown.push_back({v, world->time().time});
            views->OnShowView(static_cast<ViewType>(v));
        };
        views->OnShowView(ViewType::INGAME_VIEW);
    }
    IngameViewController* Hud() const {
        return dynamic_cast<IngameViewController*>(views->IngameViewController());
    }
    ReviveViewController* Revive() const {
        return dynamic_cast<ReviveViewController*>(views->ReviveViewController());
    }
    EndGameViewController* EndGame() const {
        return dynamic_cast<EndGameViewController*>(views->EndGameViewController());
    }
    static void Click(engine::Object* o) {
        ASSERT_NE(o, nullptr);
        auto* b = o->getComponent<engine::ui::Button>();
        ASSERT_NE(b, nullptr);
        b->click();
    }

    ViewManager* views = nullptr;
};

}  // namespace Quillory::testing
