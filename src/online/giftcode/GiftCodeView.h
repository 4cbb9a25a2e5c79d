#pragma once
// The gift-code dialog: a single-line input of at most 64 characters, a claim button and a close
// button, on the online view layer. One dialog at a time, opened and closed through the statics.
//
// The view asset "UI/Common/GiftCode" names its parts by path: the text "OpenAnim/GiftCode/GiftCodeText"
// becomes the input's display (its sibling "Placeholder", when present, shows the prompt), the buttons
// are "OpenAnim/ClaimBtn" and "OpenAnim/CloseBtn". Missing parts are skipped.
//
// A claim runs the redeem on a persistent host of the online layer, not on the dialog: a code the
// server accepts is granted and saved even when the dialog is closed meanwhile. While it runs the
// claim button and the input are locked and further claims are ignored; its outcome is shown as a
// floating message.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"

namespace online {

class IGiftCodeRewardAdapter;
struct GiftCodeRedeemOutcome;

class GiftCodeView : public engine::Component {
  public:
    static constexpr const char* AssetPath = "UI/Common/GiftCode";
    static constexpr int SortingOrder = 3000;
    static constexpr int CharacterLimit = 64;
    static constexpr const char* InputPath = "OpenAnim/GiftCode/GiftCodeText";
    static constexpr const char* PlaceholderPath = "OpenAnim/GiftCode/Placeholder";
    static constexpr const char* ClaimButtonPath = "OpenAnim/ClaimBtn";
    static constexpr const char* CloseButtonPath = "OpenAnim/CloseBtn";
    static constexpr const char* RedeemHostName = "GiftCodeRedeemHost";

    // Opens the dialog in the current world (none when its asset cannot be loaded); an open one is
    // brought to the front with its input focused.
    static GiftCodeView* OpenView();
    static void CloseView();
    static GiftCodeView* Instance() { return instance; }
    static void RegisterComponent();
    // The persistent object the redeems run on (made in the current world when missing).
    static engine::Component* RedeemHost();

    void OnClickClaim();
    void OnClickClose();

    bool IsRedeeming() const { return isRedeeming; }
    engine::ui::InputField* Input() const { return giftCodeInput.get(); }
    engine::ui::Button* ClaimButton() const { return claimButton.get(); }
    engine::ui::Button* CloseButton() const { return closeButton.get(); }

  protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

  private:
    void FocusInput();
    void SetLocked(bool locked);
    void OnRedeemFinished(const GiftCodeRedeemOutcome& outcome);
    static void ShowOutcome(const GiftCodeRedeemOutcome& outcome, IGiftCodeRewardAdapter* adapter);

    static engine::Ref<engine::Object> myView;
    static GiftCodeView* instance;

    engine::Ref<engine::ui::InputField> giftCodeInput;
    engine::Ref<engine::ui::Button> claimButton;
    engine::Ref<engine::ui::Button> closeButton;
    bool isRedeeming = false;
    std::shared_ptr<IGiftCodeRewardAdapter> rewardAdapter;
};

}  // namespace online
