#pragma once
// Scenes by name, built by code (a registered builder) or from a scene asset ("Scenes/<name>", a JSON
// object with an "objects" array of prefab nodes). Loading a scene destroys every root object that is
// not persistent and then builds the new scene.
//
// loadScene() takes place at the start of the next frame (never in the middle of the caller's
// update); loadSceneAsync() likewise, and its operation reports done from that frame on. loadNow()
// replaces the scene at once (start-up, tests).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

class World;

struct AsyncOperation {
    bool isDone = false;
    bool failed = false;
    float progress = 0.0f;
};

class SceneManager {
  public:
    using Builder = std::function<void(World&)>;
    explicit SceneManager(World& world) : world_(world) {}

    void registerScene(std::string name, Builder builder);
    bool hasScene(std::string_view name) const;

    bool loadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
    bool loadNow(std::string_view name);

    const std::string& activeScene() const { return active_; }
    bool loadPending() const { return pending_.has_value(); }

    // Raised after a scene was built, with its name.
    Event<const std::string&> sceneLoaded;

    void processPending();

  private:
    World& world_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::string active_;
    std::optional<std::string> pending_;
    std::shared_ptr<AsyncOperation> pendingOp_;
};

}  // namespace engine
