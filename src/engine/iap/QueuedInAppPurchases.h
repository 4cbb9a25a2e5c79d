#pragma once
// The part the backends share: answers wait in a queue until poll(), so a caller never sees an
// answer inside its own call, and the fetched product list.
#include <functional>
#include <vector>

#include "engine/iap/InAppPurchases.h"

namespace engine {

class QueuedInAppPurchases : public InAppPurchases {
  public:
    const std::vector<IapProduct>& products() const override { return products_; }
    void poll() override;
    bool hasPendingAnswers() const { return !queue_.empty(); }

  protected:
    void answer(std::function<void()> delivery) { queue_.push_back(std::move(delivery)); }
    std::vector<IapProduct> products_;

  private:
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
