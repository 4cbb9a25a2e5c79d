/*
 * Opens, wires and closes the gift-code dialog, and turns a press on claim into a redeem whose
 * result appears as floating text. OpenView loads the view, awake finds its parts by path and
 * hooks the buttons, and OnClickClaim trims the input, locks the dialog and starts the routine on
 * the persistent host. The routine's callback returns through OnRedeemFinished while the dialog
 * lives, and goes straight to ShowOutcome once it is gone. The statics `instance` and `myView`
 * name the current dialog and are set and cleared together.
 */
#include "online/giftcode/GiftCodeView.h"

#include <glm/vec4.hpp>

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiSystem.h"
#include "online/application/bootstrap/OnlineImports.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/IGiftCodeRewardAdapter.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineViewLayer.h"
#include "online/ui/TopLayerView.h"

namespace online {

// A Ref turns null when its object is destroyed, which the raw `instance` cannot do; OpenView
// therefore tests both before it reuses a dialog.
engine::Ref<engine::Object> GiftCodeView::myView;
GiftCodeView* GiftCodeView::instance = nullptr;

namespace {

// Hosts the redeems; persistent, so a scene change does not end them either.
class GiftCodeRedeemHost : public engine::Component {};

std::string Trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(blanks);
    // Text of blanks alone gives "", which OnClickClaim treats as no code entered.
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    // For "  AB12\n", first is 2 and last is 5, so 5 - 2 + 1 = 4 characters are kept: "AB12".
    return std::string(s.substr(first, last - first + 1));
}

template <class T>
T* ComponentAt(const engine::Object& root, std::string_view path) {
    engine::Object* o = root.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

void PlaySound(engine::World& world) {
    if (const auto& sound = world.services().get<OnlineImports>().buttonSound)
        sound();
}

}  // namespace

void GiftCodeView::RegisterComponent() {
    engine::ui::registerUiComponents();
    // OpenView comes through here for each dialog it loads, so the name is added only when the
    // registry lacks it.
    if (!engine::ComponentRegistry::has("GiftCodeView"))
        engine::ComponentRegistry::add<GiftCodeView>("GiftCodeView");
}

GiftCodeView* GiftCodeView::OpenView() {
    if (instance && myView) {
        myView->setAsLastSibling();
        instance->FocusInput();
        return instance;
    }
    if (!engine::World::current())
        return nullptr;
    RegisterComponent();
    auto* dialog = OnlineViewLayer::LoadViewController<GiftCodeView>(AssetPath, SortingOrder, "Gift code",
                                                                     "GiftCodeView");
    if (!dialog)
        return nullptr;
    // The same two values awake stores, so the statics are right whether or not it has run by now.
    myView = &dialog->object();
    instance = dialog;
    return dialog;
}

void GiftCodeView::CloseView() {
    // The object is taken out before the statics are cleared, since it is still needed for the
    // close. With `instance` already null, this dialog's onDestroy leaves the statics alone, even
    // if another dialog has been opened by then.
    engine::Object* view = myView.get();
    myView.reset();
    instance = nullptr;
    OnlineViewLayer::CloseView(view);
}

engine::Component* GiftCodeView::RedeemHost() {
    engine::World* world = engine::World::current();
    if (!world)
        return nullptr;
    // Found by name, so later redeems share the first host; an object of that name without the
    // component does not count and a new one is made.
    if (engine::Object* existing = world->find(RedeemHostName))
        if (auto* host = existing->getComponent<GiftCodeRedeemHost>())
            return host;
    engine::Object* o = world->createObject(RedeemHostName);
    o->setPersistent(true);
    return o->addComponent<GiftCodeRedeemHost>();
}

void GiftCodeView::awake() {
    instance = this;
    myView = &object();
    const engine::Object& root = object();
    claimButton = ComponentAt<engine::ui::Button>(root, ClaimButtonPath);
    closeButton = ComponentAt<engine::ui::Button>(root, CloseButtonPath);
    if (engine::Object* display = root.find(InputPath)) {
        auto* input = display->getComponent<engine::ui::InputField>();
        // The asset may hold only a label at this path; the input is then added to the same object
        // and types into that label.
        if (!input)
            input = display->addComponent<engine::ui::InputField>();
        if (auto* label = display->getComponent<engine::ui::Label>())
            input->setTextComponent(label);
        if (engine::Object* placeholder = root.find(PlaceholderPath)) {
            input->setPlaceholder(placeholder);
            if (auto* prompt = placeholder->getComponent<engine::ui::Label>())
                prompt->text = ConfigCtrl::GetStringByKey(CustomLanguageKey::GiftCodePrompt);
        }
        input->characterLimit = CharacterLimit;
        input->hideMobileInput = false;
        input->caretColor = glm::vec4(1.0f);
        input->selectionColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.3f);
        // Clears whatever text the asset came with, without telling listeners of a change.
        input->setTextWithoutNotify("");
        giftCodeInput = input;
    }
    // The second argument marks the listener as this dialog's; onDestroy removes by the same mark,
    // so no button keeps a lambda holding a dead `this`.
    if (auto* b = claimButton.get())
        b->onClick.add([this] { OnClickClaim(); }, this);
    if (auto* b = closeButton.get())
        b->onClick.add([this] { OnClickClose(); }, this);
    // The factory is optional. Without it the adapter stays null, and ShowOutcome shows the
    // outcome's message in place of a reward summary.
    if (const auto& factory = world().services().get<OnlineImports>().giftCodeRewardAdapter)
        rewardAdapter = factory();
}

void GiftCodeView::start() {
    FocusInput();
}

void GiftCodeView::onDestroy() {
    // A dialog that is no longer the current one must not clear the statics, which may already
    // name its successor.
    if (instance == this) {
        instance = nullptr;
        myView.reset();
    }
    if (auto* b = claimButton.get())
        b->onClick.removeAll(this);
    if (auto* b = closeButton.get())
        b->onClick.removeAll(this);
}

void GiftCodeView::FocusInput() {
    // A locked input is not focused, so callers that unlock must do it before they call this.
    if (auto* input = giftCodeInput.get(); input && input->interactable)
        input->activateInputField();
}

void GiftCodeView::SetLocked(bool locked) {
    if (auto* b = claimButton.get())
        b->interactable = !locked;
    if (auto* input = giftCodeInput.get()) {
        if (locked)
            input->deactivateInputField();
        input->interactable = !locked;
    }
}

void GiftCodeView::OnClickClaim() {
    if (isRedeeming)
        return;
    // A dialog without an input reads as "" and ends in the empty-code message.
    const std::string code = Trim(giftCodeInput ? giftCodeInput->text() : std::string());
    if (code.empty()) {
        TopLayerView::FloatingText(CustomLanguageKey::GiftCodeEmpty);
        FocusInput();
        return;
    }
    PlaySound(world());

    engine::Component* host = RedeemHost();
    if (!host) {
        // A default outcome is a failure with no message, which ShowOutcome turns into the retry
        // text.
        ShowOutcome({}, nullptr);
        return;
    }
    // Set before the routine starts: if it finished within startRoutine, setting these afterwards
    // would undo the unlock in OnRedeemFinished and leave the dialog locked.
    isRedeeming = true;
    SetLocked(true);
    // The callback can outlive the dialog, so it holds a Ref to test rather than `this`, and its
    // own share of the adapter, which the dialog's member would otherwise take with it.
    engine::Ref<GiftCodeView> self(this);
    std::shared_ptr<IGiftCodeRewardAdapter> adapter = rewardAdapter;
    host->startRoutine(
        GiftCodeRedeemService::Redeem(code, adapter, [self, adapter](const GiftCodeRedeemOutcome& outcome) {
            if (GiftCodeView* view = self.get())
                view->OnRedeemFinished(outcome);
            else
                ShowOutcome(outcome, adapter.get());  // the dialog was closed: still say what arrived
        }));
}

void GiftCodeView::OnRedeemFinished(const GiftCodeRedeemOutcome& outcome) {
    isRedeeming = false;
    SetLocked(false);
    ShowOutcome(outcome, rewardAdapter.get());
    // Only a success empties the input; after a failure the code stays there to be corrected or
    // sent again.
    if (outcome.IsSuccess)
        if (auto* input = giftCodeInput.get())
            input->setText("");
    FocusInput();
}

void GiftCodeView::ShowOutcome(const GiftCodeRedeemOutcome& outcome, IGiftCodeRewardAdapter* adapter) {
    const std::string retry = GiftCodeRedeemService::GetLocalizedText(
        CustomLanguageKey::GiftCodeFailedRetry, "Redeem failed. Please try again later");
    if (outcome.IsSuccess) {
        // Adds up repeated items first, so coins 100 and coins 50 are shown as one entry of 150.
        const auto rewardMap = GiftCodeRedeemService::BuildRewardMap(outcome.Rewards);
        TopLayerView::FloatingTextRaw(
            GiftCodeRedeemService::GetLocalizedText(CustomLanguageKey::GiftCodeSuccessPrefix,
                                                    "Redeemed successfully: ") +
            (adapter ? adapter->BuildRewardSummary(rewardMap) : outcome.Message));
        return;
    }
    TopLayerView::FloatingTextRaw(outcome.Message.empty() ? retry : outcome.Message);
}

void GiftCodeView::OnClickClose() {
    PlaySound(world());
    // CloseView acts on the dialog the statics name. One that is not current closes just its own
    // object and leaves them as they are.
    if (instance == this)
        CloseView();
    else
        OnlineViewLayer::CloseView(&object());
}

}  // namespace online
