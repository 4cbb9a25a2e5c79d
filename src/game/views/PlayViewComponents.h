#pragma once
namespace Quillory {

// Registers the components of the in-game, revive and end-game views with the prefab loader.
void RegisterPlayViewComponents();

}  // namespace Quillory
