#pragma once
// The full-screen "processing payment" overlay shown while a purchase runs. It dims the screen,
// shows a small panel with the waiting message and takes every press, so nothing behind it can be
// used until the purchase ends.
//
// Layout, built in code when first shown, with the game's rounded shapes and faces: the object
// "PaymentWaitingOverlay", stretched over the whole screen, with "Blocker" (an input blocker),
// "Dimmer" (black at alpha 0.35), "Panel" (a rounded card 440 x 140, colour (20, 30, 45) at alpha
// 235/255) and inside it "Message" (anchored (0.1, 0.2) to (0.9, 0.8), size 28, centred, white, in
// the display face) over three gold "Dot"s that brighten in turn while it waits. None of the pictures and
// texts is a raycast target; only the blocker takes presses.
//
// The scenes have no common canvas, so the overlay has a canvas of its own, the persistent overlay
// canvas "PaymentWaitingCanvas" at sorting order 1000, which it finds by name (or makes) in the
// current world. Like the game's own views it is laid out on a 540 x 960 screen, grown to the
// screen's longer side ("Expand"), so the card has the size of the game's dialogs on every shape. It
// therefore shows and blocks in every scene (home, store, level), survives a scene change while a purchase
// waits, and stays below the floating tips.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"

namespace online {

class PaymentWaitingOverlay final : public engine::Component {
  public:
    static constexpr const char* ObjectName = "PaymentWaitingOverlay";
    static constexpr const char* CanvasName = "PaymentWaitingCanvas";
    static constexpr int SortingOrder = 1000;
    static constexpr float FontSize = 28.0f;
    static constexpr float DotPeriod = 0.9f;  // seconds for the pulse to pass the three dots

    // The shown overlay, or none.
    static PaymentWaitingOverlay* instance();
    // Creates the overlay if needed, sets the message and activates it. An empty message shows the
    // text of "payment_processing", or "Processing payment..." when the table has none. Nothing
    // without a current world.
    static void Show(std::string_view message);
    // Destroys the overlay, if any.
    static void Hide();

    engine::ui::Label* messageText() const { return messageText_.get(); }

  protected:
    void update(float dt) override;
    void onDestroy() override;

  private:
    void Build();

    engine::Ref<engine::ui::Label> messageText_;
    std::array<engine::Ref<engine::ui::Graphic>, 3> dots_;
    float pulse_ = 0.0f;
};

}  // namespace online
