/*
 * Drives one reusable coin widget through one of two timed runs. Each init method restores full
 * opacity, shows one face, hides the other and starts a routine that moves the widget's rect frame
 * by frame. Both routines end in Finish, which calls back and then deactivates the object, while
 * Cancel stops the run with no callback. Build creates the children under the names that awake
 * looks up, so the two must change together.
 */
#include "game/views/CoinEffectController.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/RoundedPicture.h"

namespace Quillory {

namespace {

// Narrows the frame's duration to float, the type the routines count their time in.
float Frame(engine::World& world) {
    return static_cast<float>(world.time().deltaTime);
}

}  // namespace

// The two faces are kept as objects because they are only switched on and off; the text's label is
// needed to write the amount.
void CoinEffectController::awake() {
    rect = object().getComponent<engine::ui::UiRect>();
    updateCoinPanel = object().find("UpdateCoin");
    rewardCoinPanel = object().find("RewardCoin");
    canvasGroup = object().getComponent<engine::ui::OpacityGroup>();
    if (engine::Object* text = object().find("UpdateCoin/CoinText"))
        coinText = text->getComponent<engine::ui::Label>();
}

bool CoinEffectController::CoinFaceShown() const {
    return rewardCoinPanel && rewardCoinPanel->activeSelf();
}

bool CoinEffectController::TextFaceShown() const {
    return updateCoinPanel && updateCoinPanel->activeSelf();
}

float CoinEffectController::Opacity() const {
    // A widget without an opacity group counts as fully opaque.
    return canvasGroup ? canvasGroup->alpha : 1.0f;
}

void CoinEffectController::OnInitCoinRewardEffect(std::int32_t index, glm::vec2 firstPos, glm::vec2 finalPos,
                                                  Callback callback) {
    // A reused widget may come in with another opacity or the other face showing, so both are set
    // before the run starts.
    if (canvasGroup)
        canvasGroup->alpha = 1.0f;
    if (rewardCoinPanel)
        rewardCoinPanel->setActive(true);
    if (updateCoinPanel)
        updateCoinPanel->setActive(false);
    // The routine takes its positions and callback by value because it outlives this call;
    // references to these parameters would dangle after the first wait.
    startRoutine(CRCoinReward(index, firstPos, finalPos, std::move(callback)));
}

void CoinEffectController::OnInitCoinUpdateEffect(glm::vec2 targetPos, std::int32_t amount,
                                                  Callback callback) {
    if (canvasGroup)
        canvasGroup->alpha = 1.0f;
    if (updateCoinPanel)
        updateCoinPanel->setActive(true);
    if (rewardCoinPanel)
        rewardCoinPanel->setActive(false);
    // The sign is written by hand, so the magnitude must be free of its own: 30 gives "+30" and
    // -30 gives "-30". Widening to long long first matters for the lowest 32-bit value, whose
    // magnitude does not fit in 32 bits.
    if (coinText)
        coinText->text = amount > 0 ? "+" + std::to_string(amount)
                                    : "-" + std::to_string(std::llabs(static_cast<long long>(amount)));
    startRoutine(CRCoinUpdate(targetPos, std::move(callback)));
}

// Stopping the routines first means that no later step can move or fade the widget, or reach
// Finish. The position stays where the run left it.
void CoinEffectController::Cancel() {
    stopAllRoutines();
    if (canvasGroup)
        canvasGroup->alpha = 1.0f;
    object().setActive(false);
}

// The callback runs while the widget is still active and still has its last position and opacity.
// The opacity is restored after it because the text run ends at zero, which would leave the next
// user an invisible widget.
void CoinEffectController::Finish(const Callback& callback) {
    if (callback)
        callback();
    if (canvasGroup)
        canvasGroup->alpha = 1.0f;
    object().setActive(false);
}

engine::Routine CoinEffectController::CRCoinReward(std::int32_t index, glm::vec2 firstPos, glm::vec2 finalPos,
                                                   Callback callback) {
    engine::ui::UiRect* r = rect.get();
    if (!r)
        co_return;
    // The first leg starts from wherever the widget stands, so the caller chooses the origin by
    // placing it before the init call.
    const glm::vec2 start = r->anchoredPosition;
    for (float t = 0.0f; t < 0.2f;) {
        // Time is added before the position is set, so the last pass reaches the full fraction and
        // the clamp stops any overshoot. With frames of 0.15 s the fractions are 0.75 and then 1,
        // not 1.5.
        t += Frame(world());
        r->anchoredPosition = start + (firstPos - start) * std::clamp(t / 0.2f, 0.0f, 1.0f);
        co_await engine::NextFrame{};
    }
    // The pause grows with the index, so coins started together leave one after another. Index 5
    // waits 0.05 s, for a run of about 0.55 s in all.
    co_await engine::WaitForSeconds{static_cast<double>(index) * 0.01};
    for (float t = 0.0f; t < 0.3f;) {
        t += Frame(world());
        r->anchoredPosition = firstPos + (finalPos - firstPos) * std::clamp(t / 0.3f, 0.0f, 1.0f);
        co_await engine::NextFrame{};
    }
    Finish(callback);
}

engine::Routine CoinEffectController::CRCoinUpdate(glm::vec2 targetPos, Callback callback) {
    engine::ui::UiRect* r = rect.get();
    if (!r)
        co_return;
    const glm::vec2 start = r->anchoredPosition;
    for (float t = 0.0f; t < 0.5f;) {
        t += Frame(world());
        // One fraction drives both movement and fade: at 0.25 s the text is halfway to its target
        // at opacity 0.5.
        const float f = std::clamp(t / 0.5f, 0.0f, 1.0f);
        r->anchoredPosition = start + (targetPos - start) * f;
        if (canvasGroup)
            canvasGroup->alpha = 1.0f - f;
        co_await engine::NextFrame{};
    }
    Finish(callback);
}

CoinEffectController* CoinEffectController::Build(engine::World& world, engine::Object* parent) {
    engine::Object* o = world.createObject("CoinEffect", parent);
    auto* r = o->addComponent<engine::ui::UiRect>();
    r->sizeDelta = {44.0f, 44.0f};
    // The widget is only decoration, so its group and each of its graphics let presses through to
    // whatever lies below.
    o->addComponent<engine::ui::OpacityGroup>()->blocksRaycasts = false;

    engine::Object* coin = world.createObject("RewardCoin", o);
    coin->addComponent<engine::ui::UiRect>()->stretchToParent();
    auto* rim = coin->addComponent<engine::ui::RoundedPicture>();
    rim->color = {0.86f, 0.55f, 0.08f, 1.0f};
    // Half of the 44-unit side, which makes the square a circle; the face does the same with 17
    // for a side of 34.
    rim->radius = 22.0f;
    rim->raycastTarget = false;
    engine::Object* face = world.createObject("Face", coin);
    auto* faceRect = face->addComponent<engine::ui::UiRect>();
    faceRect->sizeDelta = {34.0f, 34.0f};
    auto* gold = face->addComponent<engine::ui::RoundedPicture>();
    gold->color = {1.0f, 0.84f, 0.2f, 1.0f};
    gold->bottomColor = {1.0f, 0.7f, 0.1f, 1.0f};
    gold->radius = 17.0f;
    gold->raycastTarget = false;

    engine::Object* update = world.createObject("UpdateCoin", o);
    update->addComponent<engine::ui::UiRect>()->sizeDelta = {160.0f, 50.0f};
    engine::Object* textObj = world.createObject("CoinText", update);
    textObj->addComponent<engine::ui::UiRect>()->stretchToParent();
    auto* label = textObj->addComponent<engine::ui::Label>();
    label->fontSize = 38.0f;
    label->bold = true;
    label->wrap = false;
    label->alignment = engine::ui::TextAlignment::MiddleCenter;
    label->color = {1.0f, 0.93f, 0.35f, 1.0f};
    label->raycastTarget = false;
    // The text face starts hidden, so a new widget shows the coin until an init method chooses.
    update->setActive(false);

    // The controller is added last, when the children and components that awake looks up already
    // exist.
    auto* effect = o->addComponent<CoinEffectController>();
    return effect;
}

}  // namespace Quillory
