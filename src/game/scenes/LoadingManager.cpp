/*
 * Runs the loading screen as a single routine: it fills the bar on a timer, then settles which
 * scene to open. The bar shows elapsed steps, not real load progress, since loading starts only
 * after it stops.
 */
#include "game/scenes/LoadingManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/views/LoadingViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {

void LoadingManager::start() {
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::LOADING_VIEW);
    startRoutine(CRLoading());
}

engine::Routine LoadingManager::CRLoading() {
    float amount = 0.0f;
    co_await engine::WaitForSeconds{StepDelay};
    while (true) {
        amount += Step;
        if (ViewManager* views = ViewManager::Instance())
            if (LoadingViewController* view = views->LoadingViewController())
                view->SetLoadingAmount(amount);
        // The threshold lies between two steps, 0.94 and 0.96, so rounding in the repeated sum
        // does not change where the loop ends.
        if (amount >= StopAt)
            break;
        co_await engine::WaitForSeconds{StepDelay};
    }
    std::string scene = targetScene;
    if (scene.empty() || !world().scenes().hasScene(scene)) {
        engine::log::warning("LoadingManager: no scene to load, going home. targetScene={}",
                             scene.empty() ? "<empty>" : scene);
        scene = FallbackScene;
    }
    auto operation = world().scenes().loadSceneAsync(scene);
    // A null operation counts as finished, otherwise the routine would wait forever.
    auto wait = engine::WaitUntil::owning([operation] { return !operation || operation->isDone; });
    co_await wait;
}

}  // namespace Quillory
