/*
 * Fills the engine's component registry, so that a name found in asset data leads to the matching
 * component type.
 */
#include "game/progress/ProgressComponents.h"

#include "engine/core/Prefab.h"
#include "engine/render/ParticleEmitter.h"
#include "game/progress/CameraParentController.h"
#include "game/progress/CameraRotator.h"
#include "game/progress/CoinManager.h"
#include "game/progress/EffectManager.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

void RegisterProgressComponents() {
    engine::ComponentRegistry::add<CoinManager>("CoinManager");
    engine::ComponentRegistry::add<SoundManager>("SoundManager");
    engine::ComponentRegistry::add<EffectManager>("EffectManager");
    engine::ComponentRegistry::add<CameraParentController>("CameraParentController");
    engine::ComponentRegistry::add<CameraRotator>("CameraRotator");
    // This type belongs to the engine, so other code may have registered it first; the names above
    // are added without such a test.
    if (!engine::ComponentRegistry::has("ParticleEmitter"))
        engine::ComponentRegistry::add<engine::ParticleEmitter>("ParticleEmitter");
}

}  // namespace Quillory
