#pragma once
// The reusable board objects of one level scene: tiles, pieces, blocks of each shape, the five
// tool objects, cups and doors. One per scene; a newer pool manager replaces an older one, whose object is
// destroyed. The pooled objects are roots of the scene and belong to it, not to the pool manager's object.
#include <array>

#include "engine/core/Singleton.h"
#include "game/board/BlockController.h"
#include "game/board/CoolerController.h"
#include "game/board/CupController.h"
#include "game/board/DoorController.h"
#include "game/board/HammerController.h"
#include "game/board/KeyController.h"
#include "game/board/MagnetController.h"
#include "game/board/ObjectPool.h"
#include "game/board/PieceController.h"
#include "game/board/SawController.h"
#include "game/board/TileController.h"

namespace Quillory {

class PoolManager : public engine::Singleton<PoolManager, engine::SingletonPolicy::Replace> {
  public:
    PoolManager();

    // Each pool's template is set here before the first request.
    ObjectPool<TileController> listTileController{"TileController"};
    ObjectPool<PieceController> listPieceController{"PieceController"};
    ObjectPool<SawController> listSawController{"SawController"};
    ObjectPool<HammerController> listHammerController{"HammerController"};
    ObjectPool<KeyController> listKeyController{"KeyController"};
    ObjectPool<CoolerController> listCoolerController{"CoolerController"};
    ObjectPool<MagnetController> listMagnetController{"MagnetController"};
    ObjectPool<CupController> listCupController{"CupController"};
    ObjectPool<DoorController> listDoorController{"DoorController"};
    // By BlockShape: the pieces' blocks, each built from its shape's default template.
    std::array<ObjectPool<BlockController>, 4> listBlockController{
        ObjectPool<BlockController>{"CrossBlock"}, ObjectPool<BlockController>{"CornerBlock"},
        ObjectPool<BlockController>{"CapBlock"}, ObjectPool<BlockController>{"SingleBlock"}};

    // Each returns an inactive object of its kind, ready to be placed and activated by the caller.
    TileController* GetTileController() { return listTileController.Get(world()); }
    PieceController* GetPieceController() { return listPieceController.Get(world()); }
    SawController* GetSawController() { return listSawController.Get(world()); }
    HammerController* GetHammerController() { return listHammerController.Get(world()); }
    KeyController* GetKeyController() { return listKeyController.Get(world()); }
    CoolerController* GetCoolerController() { return listCoolerController.Get(world()); }
    MagnetController* GetMagnetController() { return listMagnetController.Get(world()); }
    CupController* GetCupController() { return listCupController.Get(world()); }
    DoorController* GetDoorController() { return listDoorController.Get(world()); }
    BlockController* GetBlockController(BlockShape shape) {
        return listBlockController[static_cast<std::size_t>(shape)].Get(world());
    }

  protected:
    void awake() override;
};

}  // namespace Quillory
