#pragma once
// The view of the loading scene: a progress bar and its percentage.
#include "engine/core/Ref.h"
#include "game/views/BaseViewController.h"

#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"

namespace Quillory {

class LoadingViewController : public BaseViewController {
  public:
    LoadingViewController() { viewType = ViewType::LOADING_VIEW; }

    void OnShow() override;
    void OnClose() override;
    // The bar at `amount` (0..1) and the text at amount x 100 to two decimals in shortest form, "%".
    void SetLoadingAmount(float amount);
    static std::string PercentText(float amount);

    engine::ui::Slider* loadingSlider() const { return loadingSlider_.get(); }
    engine::ui::Label* loadingPercentText() const { return loadingPercentText_.get(); }

  protected:
    void awake() override;

  private:
    engine::Ref<engine::ui::Slider> loadingSlider_;
    engine::Ref<engine::ui::Label> loadingPercentText_;
};

}  // namespace Quillory
