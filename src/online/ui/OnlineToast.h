#pragma once
// A floating message: a dark panel with white text at 65 % of the screen height on a persistent
// canvas of its own ("OnlineToastCanvas", above everything else), gone after 2 seconds of game time.
// Messages shown in a row stack at the same place, the newest on top, each leaving on its own time.
#include <string_view>

namespace engine {
class Object;
}

namespace online {

class OnlineToast {
  public:
    static constexpr int ToastSortingOrder = 20000;
    static constexpr const char* CanvasName = "OnlineToastCanvas";
    static constexpr const char* PanelName = "OnlineToastPanel";
    static constexpr float LifeSeconds = 2.0f;
    static constexpr float MaxTextWidth = 684.0f;
    static constexpr float PaddingX = 96.0f;
    static constexpr float PaddingY = 52.0f;
    static constexpr float MinWidth = 280.0f;
    static constexpr float MaxWidth = 780.0f;
    static constexpr float MinHeight = 104.0f;
    static constexpr float FontSize = 46.0f;

    OnlineToast() = delete;

    // Shows the message in the current world for `seconds`; returns its panel (none without a world).
    static engine::Object* Show(std::string_view message, float seconds = LifeSeconds);
};

}  // namespace online
