#pragma once
// A cloud-save trigger for tests: installed in a world's services, it records the reason of every
// save asked for, in order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "game/services/ICloudSaveTrigger.h"

namespace Quillory::testing {

class RecordedCloudSaves final : public ICloudSaveTrigger {
  public:
    void SaveNow(std::string_view reason) override { reasons.emplace_back(reason); }
    std::vector<std::string> reasons;
};

// Installs a recording trigger in `world`; its reasons live as long as the world's services.
inline std::vector<std::string>& RecordCloudSaves(engine::World& world) {
    auto trigger = std::make_unique<RecordedCloudSaves>();
    std::vector<std::string>& reasons = trigger->reasons;
    world.services().set<ICloudSaveTrigger>(std::move(trigger));
    return reasons;
}

}  // namespace Quillory::testing
