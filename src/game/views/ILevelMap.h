#pragma once
// What the level view needs of the level map under it: bringing the player's current level back
// into view. The map manager of the level scene implements it; the view finds it among the world's
// components.
namespace Quillory {

class ILevelMap {
  public:
    virtual ~ILevelMap() = default;

    virtual void SnapToCurrent() = 0;
};

}  // namespace Quillory
