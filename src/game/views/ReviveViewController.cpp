/*
 * Runs the timed offer as three routines started together by OnShow: the button's pulse, the
 * countdown text and the draining bar. Only the bar's routine acts on the time running out; the
 * text merely keeps step with it. The pay button, the close button and the bar share the decided
 * flag, so whichever settles the offer first shuts out the others.
 */
#include "game/views/ReviveViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

// The shortest decimal form of the number ("5", "4.5").
std::string Shortest(float value) {
    return fmt::format("{}", value);
}

}  // namespace

void ReviveViewController::awake() {
    canvasGroup = object().getComponent<engine::ui::OpacityGroup>();
    reviveButtonTrans = Find<engine::ui::UiRect>(object(), "Panel/ReviveButton");
    reviveSlider = Find<engine::ui::Picture>(object(), "Panel/Slider/Fill");
    countDownText = Find<engine::ui::Label>(object(), "Panel/CountDownText");
    costText = Find<engine::ui::Label>(object(), "Panel/ReviveButton/CostText");
    if (auto* revive = Find<engine::ui::Button>(object(), "Panel/ReviveButton"))
        revive->onClick.add([this] { OnClickReviveButton(); }, this);
    if (auto* close = Find<engine::ui::Button>(object(), "Panel/CloseButton"))
        close->onClick.add([this] { OnClickCloseButton(); }, this);
}

void ReviveViewController::OnShow() {
    // The flag outlives a showing, so it has to be cleared before the buttons and the bar's
    // routine test it again.
    decided = false;
    FadeInGroup(canvasGroup.get(), 1.0f, 0.0f);
    startRoutine(CRPulse());
    const IngameManager* play = IngameManager::Instance();
    const float wait = play ? play->ReviveWaitTime() : 5.0f;
    startRoutine(CRCountdownText(wait));
    startRoutine(CRDrainBar(wait));
    if (costText)
        costText->text = std::to_string(play ? play->GetReviveCoinCost() : 0);
}

engine::Routine ReviveViewController::CRPulse() {
    engine::ui::UiRect* button = reviveButtonTrans.get();
    if (!button)
        co_return;
    button->object().setLocalScale({0.8f, 0.8f, 1.0f});
    while (true) {
        for (const auto& [from, to] : {std::pair{0.8f, 1.0f}, std::pair{1.0f, 0.8f}}) {
            for (float t = 0.0f; t < 0.25f;) {
                t += static_cast<float>(world().time().deltaTime);
                // The cap makes a leg end exactly on its target however long the last frame was.
                // At t = 0.1 on the growing leg the scale is 0.8 + 0.2 * 0.4 = 0.88.
                const float s = from + (to - from) * std::min(t / 0.25f, 1.0f);
                button->object().setLocalScale({s, s, 1.0f});
                co_await engine::NextFrame{};
            }
        }
    }
}

engine::Routine ReviveViewController::CRCountdownText(float waitTime) {
    float value = waitTime;
    if (countDownText)
        countDownText->text = Shortest(value);
    co_await engine::WaitForSeconds{StartDelay};
    while (value > 0.0f) {
        // The step is taken before the wait and shown after it, so the text changes a full second
        // later. From 4.5 it goes on to 3.5, 2.5, 1.5, 0.5 and, with -0.5 held at zero, 0.
        value -= 1.0f;
        co_await engine::WaitForSeconds{1.0};
        if (countDownText)
            countDownText->text = Shortest(std::max(value, 0.0f));
    }
}

engine::Routine ReviveViewController::CRDrainBar(float waitTime) {
    if (countDownText)
        countDownText->text = Shortest(waitTime);
    // The same delay as in CRCountdownText keeps bar and text together; with a wait of 5 s the
    // offer lapses about 5.75 s after it opens.
    co_await engine::WaitForSeconds{StartDelay};
    float t = 0.0f;
    while (true) {
        t += static_cast<float>(world().time().deltaTime);
        // With a wait of 5 s the bar stands at 0.75 after 1.25 s. A wait of zero must not be
        // divided by, so it counts as already run out.
        if (reviveSlider)
            reviveSlider->fillAmount = 1.0f - std::min(waitTime > 0.0f ? t / waitTime : 1.0f, 1.0f);
        if (t >= waitTime)
            break;
        co_await engine::NextFrame{};
    }
    // The routine may still be running after a button has settled the offer, and must not then end
    // a level that goes on.
    if (decided)
        co_return;
    decided = true;
    if (IngameManager* play = IngameManager::Instance())
        play->GameOver();
}

void ReviveViewController::OnClickReviveButton() {
    ViewSounds::PlayButton();
    IngameManager* play = IngameManager::Instance();
    if (!play || decided)
        return;
    const std::int32_t cost = play->GetReviveCoinCost();
    CoinManager* coins = CoinManager::Instance();
    // Without a coin manager the saved total serves for both the check and the payment.
    const std::int32_t balance = coins ? coins->TotalCoins() : PlayerDataHandler::GetTotalCoin();
    if (balance < cost)
        return;
    // Set before the coins are taken, so a second press cannot pay twice.
    decided = true;
    if (coins)
        coins->RemoveTotalCoins(cost, 0.2f);
    else
        PlayerDataHandler::UpdateTotalCoin(balance - cost);
    play->SetContinueGame();
}

void ReviveViewController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    if (decided)
        return;
    decided = true;
    if (IngameManager* play = IngameManager::Instance())
        play->GameOver();
}

// Puts bar and button back to their resting state, because the pulse and the drain can be cut off
// at any point.
void ReviveViewController::OnClose() {
    if (canvasGroup)
        canvasGroup->alpha = 0.0f;
    if (reviveSlider)
        reviveSlider->fillAmount = 1.0f;
    if (reviveButtonTrans)
        reviveButtonTrans->object().setLocalScale({1.0f, 1.0f, 1.0f});
    object().setActive(false);
}

}  // namespace Quillory
