#pragma once
// The manager of the loading scene: shows the loading view, fills its bar in 48 steps of 2 % (one
// every 0.01 s at the earliest) up to 96 %, then loads the recorded target scene and waits for it.
// Every scene change goes through here: a view records the target (SetTargetScene) and loads
// "Loading". An empty or unknown target falls back to "Home", so the game never stays on this screen.
#include <string>

#include "engine/core/Component.h"
#include "game/views/SceneNames.h"

namespace Quillory {

class LoadingManager : public engine::Component {
  public:
    static constexpr const char* LoadingSceneName = SceneNames::Loading;
    static constexpr const char* FallbackScene = SceneNames::Home;
    static constexpr float Step = 0.02f;
    static constexpr float StepDelay = 0.01f;
    static constexpr float StopAt = 0.95f;

    static inline std::string& targetScene = SceneNames::loadingTarget;
    static void SetTargetScene(std::string sceneName) { targetScene = std::move(sceneName); }

  protected:
    void start() override;

  private:
    engine::Routine CRLoading();
};

}  // namespace Quillory
