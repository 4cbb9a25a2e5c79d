/*
 * Serves as the offline answer to the views' online requests: each call is dealt with on the spot
 * and leaves a log line, and createDefault() gives the caller sole ownership of a new instance.
 */
#include "game/views/IOnlineActions.h"

#include "engine/core/Log.h"
#include "game/progress/IAPProduct.h"

namespace Quillory {

namespace {

class OfflineActions final : public IOnlineActions {
  public:
    void Purchase(const IAPProduct& product) override {
        engine::log::error("Purchase refused: the online layer is not set up. productId={}",
                           product.productID);
    }
    // The callback runs before this call returns, so a caller must be ready for its answer at
    // once; an empty callback is skipped.
    void SignOut(std::function<void(bool success, const std::string& message)> done) override {
        engine::log::warning("Sign-out refused: the online layer is not set up.");
        if (done)
            done(false, {});
    }
    void OpenGiftCode() override {
        engine::log::warning("Gift codes need the online layer, which is not set up.");
    }
    void FloatText(const std::string& text) override { engine::log::info("{}", text); }
};

}  // namespace

std::unique_ptr<IOnlineActions> IOnlineActions::createDefault() {
    return std::make_unique<OfflineActions>();
}

}  // namespace Quillory
