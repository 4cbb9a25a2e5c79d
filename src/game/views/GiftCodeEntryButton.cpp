/*
 * Turns a press on its button into a request to open the gift-code dialog, on platforms with a
 * store.
 */
#include "game/views/GiftCodeEntryButton.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/system/Platform.h"
#include "engine/ui/Button.h"
#include "game/views/IOnlineActions.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

void GiftCodeEntryButton::awake() {
    if (!engine::Platform::hasStore()) {
        object().setActive(false);  // gift codes are redeemed in the app
        // Returns before a handler is added, so the hidden button has none.
        return;
    }
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClickOpenGiftCode(); }, this);
}

void GiftCodeEntryButton::onDestroy() {
    // The handler captures this component, so it is removed under the same owner it was added
    // with.
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.removeAll(this);
}

void GiftCodeEntryButton::OnClickOpenGiftCode() {
    ViewSounds::PlayButton();
    // The service is looked up on each press and not kept.
    world().services().get<IOnlineActions>().OpenGiftCode();
}

}  // namespace Quillory
