#pragma once
// The views' requests of the online layer (views/IOnlineActions.h), served by it.
//
// A purchase looks the product up in the recharge catalogue and buys it through the online
// purchase flow (GoogleSdkRuntime::StartPurchase; StartPurchase below replaces it when set), which
// celebrates a granted purchase on the store view (the imports' purchaseGranted). Without an enabled
// catalogue entry, without that flow, or when the runtime asks for the legacy purchase (development runs
// without a session or billing), the product could only be handed out without a payment: that happens only
// while the development switch is on; otherwise the press is logged as an error, the purchase-start-failed
// tip is shown and nothing is granted.
#include <functional>

#include "game/views/IOnlineActions.h"
#include "online/commerce/RechargeProductDefinition.h"

namespace engine {
class World;
}

namespace Quillory {

class MireloOnlineActions final : public IOnlineActions {
  public:
    // Replaces the online purchase of a catalogue entry when set (tests).
    static inline std::function<void(const online::RechargeProductDefinition& definition)> StartPurchase;

    // Installs the online actions in the world's services, for the views to find.
    static void Install(engine::World& world);

    explicit MireloOnlineActions(engine::World& world) : world(world) {}

    void Purchase(const IAPProduct& product) override;
    void SignOut(std::function<void(bool success, const std::string& message)> done) override;
    void OpenGiftCode() override;
    void FloatText(const std::string& text) override;

  private:
    // The local grant, or its refusal with the switch off.
    void GrantLocally(const IAPProduct& product, const char* why);

    engine::World& world;
};

}  // namespace Quillory
