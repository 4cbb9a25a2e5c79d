/*
 * Supplies the fallback trigger: createDefault gives the caller sole ownership of an object whose
 * SaveNow ignores its reason.
 */
#include "game/services/ICloudSaveTrigger.h"

namespace Quillory {

namespace {

class NoCloudSave final : public ICloudSaveTrigger {
  public:
    void SaveNow(std::string_view) override {}
};

}  // namespace

std::unique_ptr<ICloudSaveTrigger> ICloudSaveTrigger::createDefault() {
    return std::make_unique<NoCloudSave>();
}

}  // namespace Quillory
