#pragma once
// The settings panel inside the home view: the sound and music volume sliders with their on/off
// pills (a tap on the pill turns that sound off, or back on at the volume it had, full when it never
// had one in this panel's life), the colour-blind aid's switch (symbols on the board's colours; off
// until turned on), the rate button (the store-page link) and the log-out button (the online sign-out, then
// the restart to the start scene). Opened and closed by the home view without a view switch.
//
// Children it expects: "MainPanel" with "SoundRow/SoundOn", "SoundRow/SoundOff", "SoundRow/SoundSlider",
// "MusicRow/MusicOn", "MusicRow/MusicOff", "MusicRow/MusicSlider" (the pills are buttons),
// "ColorBlindRow/Toggle" (a button with "On" and "Off"), "RateButton", "LogoutButton" and
// "CloseButton".
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include "engine/core/Object.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"

namespace Quillory {

class SettingPanelController : public engine::Component {
  public:
    void OnShow();
    void OnHide();
    void OnSoundValueChanged();
    void OnMusicValueChanged();
    void UpdateImages();
    // The panel's own scale routine: EaseOutQuart, third scale component 0, no callback.
    engine::RoutineHandle ScaleRect(engine::ui::UiRect* rect, glm::vec2 startScale, glm::vec2 endScale,
                                    float scalingTime);

    // Turns the colour-blind aid's setting over; boards built from then on follow it.
    void OnClickColorBlindToggle();
    void OnClickRateAppButton();
    void OnClickSoundPill();
    void OnClickMusicPill();
    void OnClickLogoutButton();
    void OnClickCloseButton();
    // A failed account action shows its message as a floating text (a stock text when empty); a
    // success shows nothing.
    void OnAccountActionCompleted(bool success, const std::string& message);
    static constexpr const char* AccountActionFailedText = "Operation failed. Please try again.";

    engine::ui::UiRect* mainPanelTrans() const { return mainPanelTrans_.get(); }
    engine::ui::Slider* soundSlider() const { return soundSlider_.get(); }
    engine::ui::Slider* musicSlider() const { return musicSlider_.get(); }
    engine::Object* soundOnTrans() const { return soundOnTrans_.get(); }
    engine::Object* soundOffTrans() const { return soundOffTrans_.get(); }
    engine::Object* musicOnTrans() const { return musicOnTrans_.get(); }
    engine::Object* musicOffTrans() const { return musicOffTrans_.get(); }
    engine::Object* colorBlindOnTrans() const { return colorBlindOnTrans_.get(); }
    engine::Object* colorBlindOffTrans() const { return colorBlindOffTrans_.get(); }

  protected:
    void awake() override;

  private:
    void TogglePill(engine::ui::Slider* slider, float& restore);
    float soundRestore_ = 0.0f;  // the volume a pill turns back on to
    float musicRestore_ = 0.0f;
    static void OnAccountActionFailedText(engine::World& world, bool success, const std::string& message);

    engine::Ref<engine::ui::UiRect> mainPanelTrans_;
    engine::Ref<engine::ui::Slider> soundSlider_;
    engine::Ref<engine::ui::Slider> musicSlider_;
    engine::Ref<engine::Object> soundOnTrans_;
    engine::Ref<engine::Object> soundOffTrans_;
    engine::Ref<engine::Object> musicOnTrans_;
    engine::Ref<engine::Object> musicOffTrans_;
    engine::Ref<engine::Object> colorBlindOnTrans_;
    engine::Ref<engine::Object> colorBlindOffTrans_;
};

}  // namespace Quillory
