#include "engine/iap/InAppPurchases.h"

#include "engine/iap/QueuedInAppPurchases.h"
#include "engine/iap/ScriptedInAppPurchases.h"

namespace engine {

const IapProduct* InAppPurchases::productById(const std::string& productId) const {
    for (const IapProduct& p : products())
        if (p.definition.id == productId)
            return &p;
    return nullptr;
}

std::unique_ptr<InAppPurchases> InAppPurchases::createDefault() {
    return std::make_unique<ScriptedInAppPurchases>();
}

void QueuedInAppPurchases::poll() {
    // Answers queued while delivering wait for the next poll, as a store's callbacks would.
    std::vector<std::function<void()>> due;
    due.swap(queue_);
    for (auto& delivery : due)
        delivery();
}

}  // namespace engine
