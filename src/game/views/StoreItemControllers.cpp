/*
 * Fills the store's small reward items with a picture and an amount. Both controllers look up
 * their children when they wake and turn an icon reference into an image through the same
 * resolver. One writes its amount at once, while the other runs a routine that counts up to it,
 * and a new call replaces a count still in progress.
 */
#include "game/views/StoreItemControllers.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/SpriteLoader.h"
#include "game/art/StoreIcons.h"

namespace Quillory {

std::shared_ptr<const engine::Image> ResolveRewardIcon(const std::string& reference) {
    if (reference.empty())
        return nullptr;
    // Names of drawn icons are tested first; what is left is taken as a sprite path, which needs a
    // current world to load from.
    if (StoreIcons::IsIconName(reference))
        return StoreIcons::Get(reference);
    engine::World* world = engine::World::current();
    return world ? engine::ui::SpriteLoader::load(world->resources(), reference) : nullptr;
}

namespace {

template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

}  // namespace

void IAPRewardItemController::awake() {
    itemIcon_ = Find<engine::ui::Picture>(object(), "Icon");
    amountText_ = Find<engine::ui::Label>(object(), "AmountText");
}

void IAPRewardItemController::OnInit(const ProductReward& reward) {
    if (engine::ui::Label* text = amountText_.get()) {
        text->object().setActive(true);
        text->text = "x" + std::to_string(reward.amount);
    }
    if (engine::ui::Picture* icon = itemIcon_.get())
        icon->sprite = ResolveRewardIcon(reward.productIcon);
}

void PurchasedItemController::awake() {
    productIcon_ = Find<engine::ui::Picture>(object(), "Icon");
    amountText_ = Find<engine::ui::Label>(object(), "AmountText");
}

void PurchasedItemController::OnInit(const ProductReward& reward) {
    OnInit(ResolveRewardIcon(reward.productIcon), reward.amount, reward.rewardType == RewardType::RemoveAds);
}

void PurchasedItemController::OnInit(std::shared_ptr<const engine::Image> icon, std::int32_t amount,
                                     bool treatAsOwnedItem) {
    // A count left from an earlier call would go on overwriting the new text, so it ends before
    // anything is set.
    stopAllRoutines();
    if (engine::ui::Picture* picture = productIcon_.get())
        picture->sprite = std::move(icon);
    if (treatAsOwnedItem) {
        if (engine::ui::Label* text = amountText_.get())
            text->text = "x1";
        return;
    }
    startRoutine(CRAnimateText(amount));
}

engine::Routine PurchasedItemController::CRAnimateText(std::int32_t amount) {
    const engine::Ref<engine::ui::Label> text = amountText_;
    float t = 0.0f;
    while (t < CountUpTime) {
        t += static_cast<float>(world().time().deltaTime);
        // The clamp keeps a long frame from overshooting. For an amount of 50 after 0.1 s, f is
        // 0.5 and the label reads "+25"; the integer cast drops fractions, so 7 at the same moment
        // reads "+3".
        const double f = std::clamp(t / CountUpTime, 0.0f, 1.0f);
        if (engine::ui::Label* label = text.get())
            label->text = "+" + std::to_string(static_cast<std::int64_t>(static_cast<double>(amount) * f));
        co_await engine::NextFrame{};
    }
    if (engine::ui::Label* label = text.get())
        label->text = "+" + std::to_string(amount);
}

}  // namespace Quillory
