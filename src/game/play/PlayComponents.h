#pragma once
// Registers the play layer's components by name for prefabs and scene assets: "IngameManager".
// Idempotent.
namespace Quillory {

void RegisterPlayComponents();

}  // namespace Quillory
