/*
 * Binds the in-level HUD to its child widgets in awake and registers it with the play manager on
 * show, so that play code can push time, tool and coin updates into it. Reward coins fly as reused
 * widgets while their amounts wait in coinsInFlight. An amount reaches the balance when its widget
 * lands or when the view is disabled, whichever comes first, and the flight id keeps it from being
 * paid twice. OnShow attaches the balance handler and OnClose detaches it.
 */
#include "game/views/IngameViewController.h"

#include <algorithm>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/progress/SoundManager.h"
#include "game/services/ICloudSaveTrigger.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

// Gives null both when the path has no child and when the child lacks the component, so a layout
// with parts left out still works as long as each use checks its reference.
template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

// The order must follow the values of PowerUpType: Button() and InitBoostButtons() convert between
// the enum and the index into this table with a plain cast.
constexpr const char* kButtonPaths[5] = {"BoostButtons/SawButton", "BoostButtons/HammerButton",
                                         "BoostButtons/KeyButton", "BoostButtons/CoolerButton",
                                         "BoostButtons/MagnetButton"};

// The live manager's total comes first; the stored record is the fallback while no CoinManager
// exists.
std::int32_t Balance() {
    const CoinManager* coins = CoinManager::Instance();
    return coins ? coins->TotalCoins() : PlayerDataHandler::GetTotalCoin();
}

}  // namespace

void IngameViewController::awake() {
    viewRect = object().getComponent<engine::ui::UiRect>();
    topPanelTrans = Find<engine::ui::UiRect>(object(), "TopPanel");
    // The authored height is read before the bar is lifted. With an authored y of -60 the bar
    // waits at 260 and slides back to -60; OnShow and OnClose both work from the stored value, so
    // repeated showing does not make it drift.
    if (engine::ui::UiRect* top = topPanelTrans.get()) {
        topPanelShownY = top->anchoredPosition.y;
        top->anchoredPosition.y = topPanelShownY + TopPanelSlide;
    }
    coinTargetTrans = Find<engine::ui::UiRect>(object(), "TopPanel/CoinPanel/CoinIcon");
    levelText = Find<engine::ui::Label>(object(), "TopPanel/LevelText");
    coinText = Find<engine::ui::Label>(object(), "TopPanel/CoinPanel/CoinText");
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = Find<BoostButtonController>(object(), kButtonPaths[i]);
    boostPanel = Find<BoostPanelController>(object(), "BoostPanel");
    messagePanel = Find<MessagePanelController>(object(), "MessagePanel");
    if (MessagePanelController* prompt = messagePanel.get())
        prompt->coveredBar = object().find("BoostButtons");
    starPanel = Find<StarPanelController>(object(), "StarPanel");
    tutorialPanel = Find<TutorialPanelController>(object(), "TutorialPanel");
    if (auto* home = Find<engine::ui::Button>(object(), "TopPanel/HomeButton"))
        home->onClick.add([this] { OnClickHomeButton(); }, this);
    // The event belongs to the world's services, not to the view. Passing this as the owner lets
    // onDestroy remove the handler, which would otherwise be left holding a dead pointer.
    world().services().get<PlayerRecordEvents>().changed.add([this] { RefreshPlayerDataUi(); }, this);
}

void IngameViewController::onDestroy() {
    DetachBalanceHandler();
    world().services().get<PlayerRecordEvents>().changed.removeAll(this);
    // The manager's pointer is cleared only while it still names this view, so a view that has
    // registered itself since then stays connected.
    if (IngameManager* play = IngameManager::Instance(); play && play->IngameView() == this)
        play->SetIngameView(nullptr);
}

BoostButtonController* IngameViewController::Button(PowerUpType type) const {
    const auto i = static_cast<std::size_t>(type);
    return i < buttons.size() ? buttons[i].get() : nullptr;
}

void IngameViewController::OnShow() {
    if (IngameManager* play = IngameManager::Instance())
        play->SetIngameView(this);
    if (StarPanelController* stars = starPanel.get())
        stars->object().setActive(true);
    if (engine::ui::UiRect* top = topPanelTrans.get())
        MoveRect(top, top->anchoredPosition, {top->anchoredPosition.x, topPanelShownY}, 0.5f);
    // Detaching first keeps two OnShow calls in a row from subscribing twice and overwriting the
    // token needed to remove the first handler.
    DetachBalanceHandler();
    if (CoinManager* coins = CoinManager::Instance()) {
        balanceToken = coins->TotalCoinChanged.add(
            [this](std::int32_t total) { CoinManager_TotalCoinChanged(total); }, this);
        balanceAttached = true;
    }
    if (MessagePanelController* prompt = messagePanel.get())
        prompt->object().setActive(false);
    const IngameManager* play = IngameManager::Instance();
    if (levelText)
        levelText->text = "Level: " + std::to_string(play ? play->CurrentLevel() : 0);
    if (coinText)
        coinText->text = std::to_string(Balance());
    if (TutorialPanelController* tutorial = tutorialPanel.get()) {
        const bool show = !PlayerDataHandler::IsWatchedTutorial();
        tutorial->object().setActive(show);
        if (show)
            tutorial->OnShow();
    }
}

// The bar jumps to its hidden place without a slide, which leaves the next OnShow the full way to
// animate. The balance handler is gone before the object is deactivated, so coins settled by
// onDisable do not reach the label through it; OnShow writes the balance afresh.
void IngameViewController::OnClose() {
    if (engine::ui::UiRect* top = topPanelTrans.get())
        top->anchoredPosition.y = topPanelShownY + TopPanelSlide;
    if (BoostPanelController* panel = boostPanel.get())
        panel->object().setActive(false);
    DetachBalanceHandler();
    object().setActive(false);
}

// The flag, not the token's value, tells whether a handler is attached. It is cleared even when
// the manager no longer exists, as there is then nothing to remove the handler from.
void IngameViewController::DetachBalanceHandler() {
    if (!balanceAttached)
        return;
    if (CoinManager* coins = CoinManager::Instance())
        coins->TotalCoinChanged.remove(balanceToken);
    balanceAttached = false;
}

void IngameViewController::CoinManager_TotalCoinChanged(std::int32_t totalCoins) {
    if (coinText)
        coinText->text = std::to_string(totalCoins);
}

void IngameViewController::InitBoostButtons(const LevelData& levelData) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (BoostButtonController* b = buttons[i].get())
            b->OnInit(levelData.GetPowerUpData(static_cast<PowerUpType>(i)));
}

void IngameViewController::ShowBoostPanel(BoostButtonController* boostButton) {
    if (BoostPanelController* panel = boostPanel.get()) {
        panel->object().setActive(true);
        panel->OnShow(boostButton);
    }
}

void IngameViewController::ShowMessagePanel(BoostButtonController* boostButton) {
    // Remembered even when no prompt can be shown, because CloseMessagePanel(true) takes the tool
    // from whichever button was stored last.
    currentButton = boostButton;
    if (MessagePanelController* prompt = messagePanel.get(); prompt && boostButton) {
        prompt->object().setActive(true);
        prompt->OnShow(boostButton->powerUpType);
    }
}

// With updateBoost set, one tool is taken from the button that opened the prompt. The stored
// button is not cleared here, so each call with true takes one.
void IngameViewController::CloseMessagePanel(bool updateBoost) {
    if (MessagePanelController* prompt = messagePanel.get())
        prompt->object().setActive(false);
    if (updateBoost)
        if (BoostButtonController* b = currentButton.get())
            b->RemoveOneBoost();
}

bool IngameViewController::IsMessagePanelShown() const {
    return messagePanel && messagePanel->object().activeInHierarchy();
}

// Saw is also the answer when there is no prompt at all, so it does not prove that one is open;
// IsMessagePanelShown() tells that.
PowerUpType IngameViewController::MessagePanelPowerUpType() const {
    return messagePanel ? messagePanel->PowerUpType() : PowerUpType::Saw;
}

void IngameViewController::UpdateTime(float timeLeft) {
    if (StarPanelController* stars = starPanel.get())
        stars->UpdateTime(timeLeft);
}

void IngameViewController::RefreshPlayerDataUi() {
    if (coinText)
        coinText->text = std::to_string(Balance());
    for (const auto& b : buttons)
        if (BoostButtonController* button = b.get())
            button->UpdateCurrentAmount();
}

void IngameViewController::OnClickHomeButton() {
    ViewSounds::PlayButton();
    world().services().get<ICloudSaveTrigger>().SaveNow("ingame_home");
    LoadScene(SceneNames::Home, 0.25f);
}

glm::vec2 IngameViewController::ToLocal(glm::vec2 screen) const {
    // The view's rectangle is the space of the coin widgets' anchored positions (its centre is 0).
    if (!viewRect)
        return screen;
    const engine::ui::RectFrame frame = viewRect->frame();
    return frame.localPoint(screen);
}

// Hands out the first inactive widget and builds a new one only when all are busy, so the list
// grows to the largest number needed at once. The caller must activate the widget before asking
// for another, or a reused one would be handed out again.
CoinEffectController* IngameViewController::TakeCoinEffect() {
    for (const auto& ref : listCoinEffect)
        if (CoinEffectController* e = ref.get(); e && !e->object().activeSelf())
            return e;
    CoinEffectController* made = CoinEffectController::Build(world(), &object());
    listCoinEffect.emplace_back(made);
    return made;
}

void IngameViewController::CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return;
    const glm::vec3 s = camera->worldToScreenPoint(worldPos);
    CreateCoinEffectAtScreen({s.x, s.y}, amount);
}

void IngameViewController::CreateCoinEffectAtScreen(glm::vec2 screenPos, std::int32_t amount) {
    if (amount <= 0)
        return;
    const std::int32_t count = std::min(amount, MaxCoinsPerBurst);
    // The share is rounded up and the last widget takes what is left, so the parts add up to the
    // amount exactly. For 100 coins, count is 30 and share is 129 / 30 = 4: the first 25 widgets
    // carry 4 each and the other five carry 0. The check for amounts of zero or less above also
    // keeps count from being 0 in this division.
    const std::int32_t share = (amount + count - 1) / count;
    const glm::vec2 start = ToLocal(screenPos);
    const glm::vec2 target =
        coinTargetTrans ? ToLocal(coinTargetTrans->frame().screenPoint(glm::vec2(0.0f))) : glm::vec2(0.0f);
    std::int32_t left = amount;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t coins = i == count - 1 ? left : std::min(share, left);
        left -= coins;
        CoinEffectController* effect = TakeCoinEffect();
        effect->object().setActive(true);
        effect->object().setLocalScale({1.0f, 1.0f, 1.0f});
        effect->Rect()->anchoredPosition = start;
        const glm::vec2 first = start + world().random().insideUnitCircle() * 100.0f;
        // The flight is recorded before the animation starts, so both the landing and
        // SettleCoinEffects() can find it. The callback holds the id and not the widget, because
        // widgets are reused while the counter gives each flight a new number.
        const std::uint64_t flight = ++lastCoinFlight;
        coinsInFlight.push_back({flight, coins});
        effect->OnInitCoinRewardEffect(i, first, target, [this, flight] {
            // Taking the entry out of the list is what limits it to one payment. After
            // SettleCoinEffects() has emptied the list, a late landing gets nothing here and adds
            // nothing, though its sound still plays.
            const std::optional<std::int32_t> landed = TakeCoinsInFlight(flight);
            if (SoundManager* sounds = SoundManager::Instance())
                sounds->PlaySound(sounds->CollectCoin());
            // Every landing adds its share, an empty one included, so each coin of a burst
            // raises one balance notification.
            if (CoinManager* manager = CoinManager::Instance(); manager && landed)
                manager->AddTotalCoins(*landed, 0.0f);
        });
    }
}

std::optional<std::int32_t> IngameViewController::TakeCoinsInFlight(std::uint64_t flight) {
    const auto it = std::find_if(coinsInFlight.begin(), coinsInFlight.end(),
                                 [flight](const CoinFlight& f) { return f.id == flight; });
    if (it == coinsInFlight.end())
        return std::nullopt;
    const std::int32_t coins = it->coins;
    coinsInFlight.erase(it);
    return coins;
}

void IngameViewController::SettleCoinEffects() {
    // Closing the view ends the flights before they land; their coins were earned all the same.
    std::int64_t owed = 0;
    for (const CoinFlight& f : coinsInFlight)
        owed += f.coins;
    // Emptied before the widgets are cancelled, so that a landing callback run during Cancel()
    // would find no entry and could not pay the same coins again. The sum taken above is then
    // credited in one call.
    coinsInFlight.clear();
    for (const auto& ref : listCoinEffect)
        if (CoinEffectController* e = ref.get(); e && e->object().activeSelf())
            e->Cancel();
    if (owed > 0)
        if (CoinManager* manager = CoinManager::Instance())
            manager->AddTotalCoins(static_cast<std::int32_t>(owed), 0.0f);
}

// Settling here and not in OnClose() covers every way the view can be disabled.
void IngameViewController::onDisable() {
    SettleCoinEffects();
}

// Draws on the same widgets as the bursts but records no flight and passes no callback: this only
// shows the spending, and neither landing nor SettleCoinEffects() changes the balance for it.
void IngameViewController::CreateMinusCoinEffect(std::int32_t amount, glm::vec2 buttonPos) {
    CoinEffectController* effect = TakeCoinEffect();
    effect->object().setParent(&object(), false);
    effect->object().setLocalScale({1.0f, 1.0f, 1.0f});
    const glm::vec2 at = ToLocal(buttonPos);
    effect->Rect()->anchoredPosition = at;
    effect->object().setActive(true);
    effect->OnInitCoinUpdateEffect(at + glm::vec2(0.0f, 200.0f), -amount, {});
}

}  // namespace Quillory
