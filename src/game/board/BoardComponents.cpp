/*
 * Enters the board components in the engine's registry; the strings are the keys assets name them
 * by, so they must outlive a class rename.
 */
#include "game/board/BoardComponents.h"

#include "engine/core/Prefab.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/PoolManager.h"

namespace Quillory {

void RegisterBoardComponents() {
    engine::ComponentRegistry::add<GridManager>("GridManager");
    engine::ComponentRegistry::add<PoolManager>("PoolManager");
    engine::ComponentRegistry::add<DoorController>("DoorController");
}

}  // namespace Quillory
