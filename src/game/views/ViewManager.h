#pragma once
// The game's screens: one instance of every view, created once from its template when the manager
// wakes, kept under the manager (a persistent object) for the whole process, and shown one at a time
// through OnShowView. A later manager (brought by a reloaded scene) destroys its own object and the
// views are not made twice.
//
// Templates are view assets by resource path, in the order store, home, loading, in-game, revive,
// end-game, level; an empty path leaves that view's slot empty (showing it then shows nothing).
#include <array>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Singleton.h"
#include "game/views/BaseViewController.h"
#include "game/views/ViewType.h"

namespace Quillory {
class HomeViewController;
class IAPViewController;
class LoadingViewController;
class LevelViewController;

class ViewManager : public engine::Singleton<ViewManager, engine::SingletonPolicy::KeepFirst> {
  public:
    static constexpr int TemplateCount = 7;
    std::array<std::string, TemplateCount> viewTemplates{
        "UI/StoreView",  "UI/HomeView",    "UI/GameLoadingView", "UI/IngameView",
        "UI/ReviveView", "UI/EndGameView", "UI/LevelView"};
    // Whether the manager makes the UI event dispatcher beside its views.
    bool createEventDispatcher = true;

    void OnShowView(ViewType viewType);

    ViewType ActiveViewType() const { return activeViewType_; }
    BaseViewController* CurrentViewController() const { return current_.get(); }
    // The view of a type, or absent (unknown type or an empty slot).
    BaseViewController* View(ViewType viewType) const;

    BaseViewController* IAPViewController() const { return View(ViewType::IAP_VIEW); }
    Quillory::IAPViewController* StoreView() const;
    Quillory::HomeViewController* HomeViewController() const;
    Quillory::LoadingViewController* LoadingViewController() const;
    BaseViewController* IngameViewController() const { return View(ViewType::INGAME_VIEW); }
    BaseViewController* ReviveViewController() const { return View(ViewType::REVIVE_VIEW); }
    BaseViewController* EndGameViewController() const { return View(ViewType::ENDGAME_VIEW); }
    Quillory::LevelViewController* LevelViewController() const;

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;

  private:
    static int Slot(ViewType viewType);
    void CreateViews();

    std::array<engine::Ref<BaseViewController>, TemplateCount> views_;
    engine::Ref<BaseViewController> current_;
    ViewType activeViewType_ = ViewType::HOME_VIEW;
};

}  // namespace Quillory
