#pragma once
// Holds the link to the game's store page that the rate buttons open. The link is a setting, read
// from the resource "Config/Share" (member "appUrl") when the manager wakes; without it the link is
// empty and the rate buttons open nothing.
#include <string>

#include "engine/core/Component.h"

namespace Quillory {

class ShareManager : public engine::Component {
  public:
    static constexpr const char* ConfigResource = "Config/Share";

    std::string appUrl;
    const std::string& AppUrl() const { return appUrl; }

    // The share manager of the service registry; absent without a registry.
    static ShareManager* Instance();

    // Hands the store-page link to the system's link handler; false when there is none to open or
    // the handler refused it.
    bool OpenAppUrl();

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
};

}  // namespace Quillory
