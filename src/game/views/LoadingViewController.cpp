/*
 * Feeds one progress amount to both the bar and the label, and puts them back to zero on opening
 * and on closing.
 */
#include "game/views/LoadingViewController.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace Quillory {

void LoadingViewController::awake() {
    loadingSlider_ = ChildComponent<engine::ui::Slider>("Panel/LoadingSlider");
    loadingPercentText_ = ChildComponent<engine::ui::Label>("Panel/LoadingPercentText");
}

// Rounds in double so that float noise does not reach the text: 0.3333 becomes about 33.33, then
// 3333 after scaling and rounding, and prints as "33.33%".
std::string LoadingViewController::PercentText(float amount) {
    const float percent = amount * 100.0f;
    const double rounded = std::nearbyint(static_cast<double>(percent) * 100.0) / 100.0;
    return fmt::format("{}%", rounded);
}

void LoadingViewController::SetLoadingAmount(float amount) {
    if (auto* slider = loadingSlider_.get())
        slider->setValue(amount);
    if (auto* text = loadingPercentText_.get())
        text->text = PercentText(amount);
}

void LoadingViewController::OnShow() {
    SetLoadingAmount(0.0f);
}

void LoadingViewController::OnClose() {
    SetLoadingAmount(0.0f);
    object().setActive(false);
}

}  // namespace Quillory
