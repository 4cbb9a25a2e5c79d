#pragma once
// The small items of the store screen:
//   IAPRewardItemController   one reward inside a product row: an icon and "x" amount
//   PurchasedItemController   one reward of the celebration panel: an icon and a "+" amount that
//                             counts up over 0.2 s ("x1" for something owned, such as no ads)
// Children they expect: "Icon" (a picture) and "AmountText" (a label).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "game/progress/IAPProduct.h"

namespace Quillory {

// The picture of an icon reference: a drawn store icon ("Icons/Saw") or a sprite path; absent for "".
std::shared_ptr<const engine::Image> ResolveRewardIcon(const std::string& reference);

class IAPRewardItemController : public engine::Component {
  public:
    void OnInit(const ProductReward& reward);

    engine::ui::Picture* itemIcon() const { return itemIcon_.get(); }
    engine::ui::Label* amountText() const { return amountText_.get(); }

  protected:
    void awake() override;

  private:
    engine::Ref<engine::ui::Picture> itemIcon_;
    engine::Ref<engine::ui::Label> amountText_;
};

class PurchasedItemController : public engine::Component {
  public:
    static constexpr float CountUpTime = 0.2f;

    void OnInit(const ProductReward& reward);
    void OnInit(std::shared_ptr<const engine::Image> icon, std::int32_t amount, bool treatAsOwnedItem);

    engine::ui::Picture* productIcon() const { return productIcon_.get(); }
    engine::ui::Label* amountText() const { return amountText_.get(); }

  protected:
    void awake() override;

  private:
    engine::Routine CRAnimateText(std::int32_t amount);

    engine::Ref<engine::ui::Picture> productIcon_;
    engine::Ref<engine::ui::Label> amountText_;
};

}  // namespace Quillory
