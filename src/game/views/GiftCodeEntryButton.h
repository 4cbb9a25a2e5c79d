#pragma once
// The button that opens the gift-code dialog; a view asset places it on a button of its own
// (the home view's bottom panel carries one).
#include "engine/core/Component.h"

namespace Quillory {

class GiftCodeEntryButton : public engine::Component {
  public:
    void OnClickOpenGiftCode();

  protected:
    void awake() override;
    void onDestroy() override;
};

}  // namespace Quillory
