#include "game/views/GiftCodeEntryButton.h"

#include <memory>

#include "engine/core/Object.h"
#include "engine/system/Platform.h"
#include "engine/ui/Button.h"
#include "game/views/MireloGiftCodeRewardAdapter.h"
#include "game/views/ViewSounds.h"
#include "online/giftcode/GiftCodeView.h"

namespace Quillory {

void GiftCodeEntryButton::InstallGameHooks() {
    online::GiftCodeView::RewardAdapterFactory = [] {
        return std::make_shared<MireloGiftCodeRewardAdapter>();
    };
    online::GiftCodeView::PlayButtonSound = [] { ViewSounds::PlayButton(); };
}

void GiftCodeEntryButton::awake() {
    if (!engine::Platform::hasStore()) {
        object().setActive(false);  // gift codes are redeemed in the app
        return;
    }
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClickOpenGiftCode(); }, this);
}

void GiftCodeEntryButton::onDestroy() {
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.removeAll(this);
}

void GiftCodeEntryButton::OnClickOpenGiftCode() {
    ViewSounds::PlayButton();
    InstallGameHooks();
    online::GiftCodeView::OpenView();
}

}  // namespace Quillory
