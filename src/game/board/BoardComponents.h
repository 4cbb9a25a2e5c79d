#pragma once
// Registers the board's components by name for prefabs and scene assets: "GridManager",
// "PoolManager" and "DoorController". Idempotent.
namespace Quillory {

void RegisterBoardComponents();

}  // namespace Quillory
