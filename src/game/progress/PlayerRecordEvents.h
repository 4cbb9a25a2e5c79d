#pragma once
// The player's record changed from outside play: a reward granted (a purchase, a gift code, a local
// grant), a copy from the cloud put in place, another account's record entered, the start-up done.
// Raise() is called once per change: the record is made durable, the coin manager tells its
// listeners, then every subscriber of `changed` hears of it. The views that show coins or tools
// subscribe in their world's services and refresh themselves.
#include <memory>

#include "engine/core/Event.h"

namespace engine {
class World;
}

namespace Quillory {

class PlayerRecordEvents {
  public:
    static std::unique_ptr<PlayerRecordEvents> createDefault() {
        return std::make_unique<PlayerRecordEvents>();
    }

    // In the current world (nothing without one).
    static void Raise();
    static void Raise(engine::World& world);

    engine::Event<> changed;
};

}  // namespace Quillory
