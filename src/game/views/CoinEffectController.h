#pragma once
// One pooled coin widget of the in-game view: either a coin flying into the balance counter or a
// floating "+N"/"-N" text. Only one face shows at a time; at the end of its run the widget calls
// back, sets its opacity back to 1 and deactivates itself (it returns to its view's pool).
//
// Children it expects: "RewardCoin" (the flying-coin face) and "UpdateCoin" with "CoinText" (the
// floating-text face); an opacity group on its own object.
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/UiRect.h"

namespace engine {
class World;
}

namespace Quillory {

class CoinEffectController : public engine::Component {
  public:
    using Callback = std::function<void()>;

    engine::ui::UiRect* Rect() const { return rect.get(); }
    engine::ui::Label* CoinText() const { return coinText.get(); }
    bool CoinFaceShown() const;
    bool TextFaceShown() const;
    float Opacity() const;

    // Flying coin: to firstPos in 0.2 s, index x 0.01 s pause, to finalPos in 0.3 s (linear).
    void OnInitCoinRewardEffect(std::int32_t index, glm::vec2 firstPos, glm::vec2 finalPos,
                                Callback callback);
    // Floating text "+amount" (or "-" and the magnitude): to targetPos in 0.5 s while fading out.
    void OnInitCoinUpdateEffect(glm::vec2 targetPos, std::int32_t amount, Callback callback);
    // Ends the run without its callback, restores the opacity and returns the widget to the pool.
    void Cancel();

    // The widget as the in-game view makes it: a gold coin and a bold text, under parent.
    static CoinEffectController* Build(engine::World& world, engine::Object* parent);

  protected:
    void awake() override;

  private:
    void Finish(const Callback& callback);
    engine::Routine CRCoinReward(std::int32_t index, glm::vec2 firstPos, glm::vec2 finalPos,
                                 Callback callback);
    engine::Routine CRCoinUpdate(glm::vec2 targetPos, Callback callback);

    engine::Ref<engine::ui::UiRect> rect;
    engine::Ref<engine::Object> updateCoinPanel;
    engine::Ref<engine::Object> rewardCoinPanel;
    engine::Ref<engine::ui::OpacityGroup> canvasGroup;
    engine::Ref<engine::ui::Label> coinText;
};

}  // namespace Quillory
