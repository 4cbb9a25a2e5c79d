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
}

void PoolManager::awake() {
    PoolManager* older = Instance();
    Singleton::awake();
    if (older && older != this && &older->object() != &object())
        older->object().destroy();
}

}  // namespace Quillory
