/*
 * Shows floating messages through OnlineToast, either from a text key or from ready text; an
 * unknown key appears as the key itself.
 */
#include "online/ui/TopLayerView.h"

#include "engine/core/Log.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/OnlineToast.h"

namespace online {

void TopLayerView::FloatingText(std::string_view key) {
    FloatingTextRaw(ConfigCtrl::GetStringByKey(key));
}

void TopLayerView::FloatingTextRaw(std::string_view message) {
    if (message.empty())
        return;
    engine::log::info("OnlineToast: {}", message);
    OnlineToast::Show(message);
}

}  // namespace online
