#pragma once
// Floating messages for the online layer.
#include <string_view>

namespace online {

class TopLayerView {
  public:
    TopLayerView() = delete;
    // The table's text of `key` as a floating message.
    static void FloatingText(std::string_view key);
    // Nothing for an empty message; otherwise logs it and shows it for 2 seconds.
    static void FloatingTextRaw(std::string_view message);
};

}  // namespace online
