/*
 * Ties the name "IngameManager" to its component type in the engine's component registry.
 */
#include "game/play/PlayComponents.h"

#include "engine/core/Prefab.h"
#include "game/play/IngameManager.h"

namespace Quillory {

void RegisterPlayComponents() {
    engine::ComponentRegistry::add<IngameManager>("IngameManager");
}

}  // namespace Quillory
