#pragma once
// The button that opens the gift-code dialog; a view asset places it on a button of its own
// (the home view's bottom panel carries one).
#include "engine/core/Component.h"

namespace Quillory {

class GiftCodeEntryButton : public engine::Component {
  public:
    void OnClickOpenGiftCode();
    // Lets the online layer's dialog make the game's reward adapter and play the game's button sound.
    static void InstallGameHooks();

  protected:
    void awake() override;
    void onDestroy() override;
};

}  // namespace Quillory
