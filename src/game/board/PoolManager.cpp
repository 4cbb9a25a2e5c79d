/*
 * Gives the pools their builders and keeps a single pool manager per scene. The piece pool gets no
 * builder, so it makes bare objects whose blocks come later from PieceController::OnInit.
 */
#include "game/board/PoolManager.h"

namespace Quillory {

PoolManager::PoolManager() {
    listTileController.prefab = &TileController::BuildTemplate;
    listCupController.prefab = &CupController::BuildTemplate;
    listDoorController.prefab = &DoorController::BuildTemplate;
    listSawController.prefab = &SawController::BuildTemplate;
    listHammerController.prefab = &HammerController::BuildTemplate;
    listKeyController.prefab = &KeyController::BuildTemplate;
    listCoolerController.prefab = &CoolerController::BuildTemplate;
    listMagnetController.prefab = &MagnetController::BuildTemplate;
    for (BlockShape shape : {BlockShape::Cross, BlockShape::Corner, BlockShape::Cap, BlockShape::Single})
        listBlockController[static_cast<std::size_t>(shape)].prefab = [shape](engine::World& world) {
            return BlockController::BuildTemplate(world, shape);
        };
}

void PoolManager::awake() {
    // Read before Singleton::awake, which puts this manager in the older one's place.
    PoolManager* older = Instance();
    Singleton::awake();
    // If both sit on one object, destroying it would take this manager too.
    if (older && older != this && &older->object() != &object())
        older->object().destroy();
}

}  // namespace Quillory
