#pragma once
// The game's moments that ask for the player's progress to go to the server now (a level won, the
// in-game home button, a local grant). The game's online layer (game/online) installs the real one
// in the world's services when the game is set up; a world without it keeps progress on the device
// only, and the default does nothing.
#include <memory>
#include <string_view>

namespace Quillory {

class ICloudSaveTrigger {
  public:
    virtual ~ICloudSaveTrigger() = default;

    static std::unique_ptr<ICloudSaveTrigger> createDefault();

    virtual void SaveNow(std::string_view reason) = 0;
};

}  // namespace Quillory
