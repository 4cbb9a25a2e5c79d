#pragma once
// A marker set in view assets; it has no behaviour of its own.
#include "engine/core/Component.h"
#include "engine/ui/Properties.h"

namespace online {

class ScaleRate : public engine::Component {
  public:
    bool UseMinner = false;
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override {
        return engine::ui::props::readBool(props, "UseMinner", UseMinner, error);
    }
};

}  // namespace online
