#pragma once
// A floating message: a rounded dark card with white text (in the display face) on a persistent
// canvas of its own ("OnlineToastCanvas", above everything else), gone after 2 seconds of game
// time. It floats at 65 % of the screen height, across the middle, when that covers no text,
// button or panel of the screen below (nor a message still up), else at the nearest place that
// covers none (nearest height first, then beside the middle). When every place covers something,
// a veil dims the screen behind it and it takes the nearest place that covers no button (a screen
// full of buttons leaves it at the usual one). Each message leaves on its own time.
#include <glm/vec4.hpp>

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
    static constexpr float UsualHeight = 0.65f;  // of the screen, from the bottom
    static constexpr float EdgeMargin = 48.0f;   // canvas units kept clear at the top and bottom
    static constexpr float CornerRadius = 40.0f;
    static constexpr glm::vec4 CardColor{20.0f / 255.0f, 30.0f / 255.0f, 45.0f / 255.0f, 235.0f / 255.0f};
    static constexpr glm::vec4 VeilColor{0.0f, 0.0f, 0.0f, 0.35f};

    OnlineToast() = delete;

    // Shows the message in the current world for `seconds`; returns its panel (none without a world).
    static engine::Object* Show(std::string_view message, float seconds = LifeSeconds);
};

}  // namespace online
