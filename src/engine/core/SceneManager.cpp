/*
 * Switches scenes in two steps: a request stores the name, and processPending() later carries it
 * out through loadNow(). One request is held at a time, with an operation object attached if the
 * caller asked for one. A registered builder takes precedence over a scene asset of the same name.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace engine {

namespace {
std::string assetPath(std::string_view name) {
    return "Scenes/" + std::string(name);
}
}  // namespace

void SceneManager::registerScene(std::string name, Builder builder) {
    builders_[std::move(name)] = std::move(builder);
}

// For an asset this tests presence, not content: a malformed one is accepted by loadScene() and
// fails later in loadNow().
bool SceneManager::hasScene(std::string_view name) const {
    return builders_.count(name) > 0 || world_.resources().exists(assetPath(name));
}

bool SceneManager::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log::error("SceneManager: no such scene. name={}", name);
        return false;
    }
    if (pendingOp_) {  // an earlier request is superseded
        pendingOp_->failed = true;
        pendingOp_->isDone = true;
    }
    pending_ = std::string(name);
    pendingOp_.reset();
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    if (!loadScene(name)) {
        op->failed = true;
        op->isDone = true;
        return op;
    }
    // Attached after loadScene(), which clears pendingOp_ along with any superseded request.
    pendingOp_ = op;
    return op;
}

void SceneManager::processPending() {
    if (!pending_)
        return;
    // Both the name and the operation are taken out before loading, so a builder or sceneLoaded
    // listener can request another scene; that request then waits for the next call instead of
    // being wiped.
    const std::string name = std::move(*pending_);
    pending_.reset();
    auto op = std::move(pendingOp_);
    const bool ok = loadNow(name);
    if (op) {
        op->failed = !ok;
        op->progress = 1.0f;
        op->isDone = true;
    }
}

bool SceneManager::loadNow(std::string_view name) {
    auto it = builders_.find(name);
    std::optional<Json> asset;
    if (it == builders_.end()) {
        std::string error;
        // The asset is parsed before anything is destroyed, so a failed load leaves the current
        // scene standing.
        asset = world_.resources().json(assetPath(name), error);
        if (!asset) {
            log::error("SceneManager: cannot load the scene. name={} error={}", name, error);
            return false;
        }
    }
    world_.destroyAllExceptPersistent();
    // Set before building, so code run by the builder already sees the new name in activeScene().
    active_ = std::string(name);
    if (it != builders_.end()) {
        it->second(world_);
    } else if (asset->contains("objects") && (*asset)["objects"].is_array()) {
        // A node that fails is logged and skipped while the rest are built, and the load still
        // counts as successful. An asset without an "objects" array gives an empty scene.
        for (const Json& node : (*asset)["objects"]) {
            std::string error;
            if (!prefab::instantiate(world_, node, nullptr, assetPath(name), error))
                log::error("SceneManager: an object of the scene was skipped. name={} error={}", name, error);
        }
    }
    log::info("SceneManager: scene loaded. name={}", name);
    sceneLoaded.invoke(active_);
    return true;
}

}  // namespace engine
