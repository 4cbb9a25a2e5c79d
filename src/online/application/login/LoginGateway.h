#pragma once
// The sign-in screen: a card with a title, a description, the sign-in button, a status line and the
// agreement row ("I agree to" [box] Terms of Service "and" Privacy Policy), and a pop-up that shows
// one legal document rendered from the server's structured text. The start-up creates it on demand,
// hands it the legal bundle and the client policy, shows it, and is told through a callback when the
// player asks to sign in. Ticking or unticking the box records the consent at once.
//
// One gateway at a time, on the view object loaded from "UI/LoginGatewayView". Its parts are found by
// path below that object ("Card/GoogleSignInButton", "LegalPopupOverlay/PopupCard/Header/Title", ...);
// a missing part is skipped wherever it is used, and the screen works with what exists.
//
// Legal text comes from the server and is not trusted: every piece of it reaches a label through the
// clean-up rules of LegalText and is escaped, so it never opens a markup tag of its own.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/server/LegalRecords.h"

namespace engine::ui {
class Button;
class Label;
class ScrollView;
}  // namespace engine::ui

namespace online {

// A colour given on 0..255.
constexpr glm::vec4 Rgba(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

class LoginGateway : public engine::Component, public IInteractiveSignInScreen {
  public:
    static constexpr const char* AssetPath = "UI/LoginGatewayView";
    static constexpr int SortingOrder = 5000;

    static constexpr float ShakeSeconds = 0.36f;
    static constexpr float ShakeAmplitude = 14.0f;
    static constexpr float ShakeHalfTurns = 8.0f;  // sin(t x pi x 8): four full swings
    static constexpr float RowGap = 6.0f;
    static constexpr float RowMinWidth = 420.0f;
    static constexpr float RowHeight = 54.0f;
    static constexpr float BoxSize = 36.0f;
    static constexpr float RowTextHeight = 30.0f;
    static constexpr float LinkMinHeight = 28.0f;
    static constexpr float PopupScrollSensitivity = 18.0f;
    static constexpr float ButtonFadeSeconds = 0.12f;
    static constexpr float TextLineSpacing = 1.24f;

    // Colours, red, green, blue and alpha on 0..1.
    static constexpr glm::vec4 InkColor = Rgba(32, 33, 36);
    static constexpr glm::vec4 SecondaryInkColor = Rgba(95, 99, 104);
    static constexpr glm::vec4 AgreementUncheckedColor = Rgba(230, 236, 244);
    static constexpr glm::vec4 AgreementCheckedColor = Rgba(26, 115, 232);
    static constexpr glm::vec4 LinkActiveColor = Rgba(26, 115, 232);
    static constexpr glm::vec4 LinkDisabledColor = Rgba(154, 160, 166);
    static constexpr glm::vec4 PrimaryButtonColor = Rgba(255, 255, 255);
    static constexpr glm::vec4 PrimaryButtonTextColor = Rgba(32, 33, 36);
    static constexpr glm::vec4 PrimaryButtonDisabledColor = Rgba(244, 246, 248);
    static constexpr glm::vec4 PrimaryButtonTextDisabledColor = Rgba(154, 160, 166);
    static constexpr glm::vec4 PrimaryButtonHighlightedColor = Rgba(246, 248, 250);
    static constexpr glm::vec4 PrimaryButtonPressedColor = Rgba(238, 241, 244);
    static constexpr glm::vec4 AgreementCheckmarkColor = Rgba(255, 255, 255);
    static constexpr glm::vec4 AgreementCheckmarkIdleColor = Rgba(121, 132, 145);
    static constexpr glm::vec4 DividerColor{0.09f, 0.11f, 0.15f, 0.12f};
    // The link colour as the rich text writes it.
    static constexpr const char* LinkColorHex = "1A73E8";

    // The gateway and its view object, or none.
    static LoginGateway* instance() { return instance_; }
    static engine::Object* viewObject() { return viewObject_; }
    // Loads the view on the online view layer when there is no gateway yet (with a UI input
    // dispatcher, made persistent when the world has none); none when the view cannot be loaded.
    static LoginGateway* EnsureInstance();
    // The screen as the start-up asks for it (its sign-in screen hook): with `create`, the gateway made
    // when missing; otherwise the existing one; none when there is none or its view cannot be loaded.
    static IInteractiveSignInScreen* SignInScreen(bool create);
    // Makes "LoginGateway" known to view assets (idempotent; EnsureInstance does it).
    static void RegisterComponent();

    bool IsVisible() const override;
    void SetClientPolicy(bool allowLoginWhenNoLegalDocument, bool requireAgreementCheckbox) override;
    // The documents on show (none: no documents); the box shows whether this set was accepted before.
    // The bundle is copied.
    void SetLegalBundle(const LoginLegalBundleResponseData* bundle) override;
    void Show(std::function<void()> onSignInRequested, std::string_view legalStatusMessage) override;
    void Hide() override;
    void SetBusy(bool busy) override;
    void SetStatus(std::string_view message) override;
    void SetStatusByKey(std::string_view key) override;

    // What the player can press (also driven by the view's buttons).
    void OnClickSignIn();
    void OnToggleAgreement();
    void OpenLegalDocument(const LoginLegalDocumentData* document);
    void CloseLegalPopup();

    // The first document of this type (any case), else the one at `fallbackIndex`, else none.
    const LoginLegalDocumentData* FindLegalDocument(std::string_view documentType, int fallbackIndex) const;
    const LoginLegalDocumentData* TermsDocument() const;
    const LoginLegalDocumentData* PrivacyDocument() const;
    bool HasLegalDocument() const;
    bool IsAgreementBlockingSignIn() const;

    bool AgreementAccepted() const { return agreementAccepted; }
    bool IsBusy() const { return isBusy; }
    const LoginLegalBundleResponseData* LegalBundle() const { return legalBundle ? &*legalBundle : nullptr; }
    bool IsPopupOpen() const;
    bool IsShaking() const;

    // The markup of a document's inline runs: each run decoded and escaped, in bold, italic and the
    // link colour as it asks; underline is not drawn and links are not opened.
    static std::string BuildRichTextFromRuns(const LegalRuns& runs);
    // The card's uniform scale for a screen in pixels: min(w / 860, h / 1400) within 1..1.25.
    static float CardScale(glm::vec2 screenPixels);

    // The parts, found by path when the view is created.
    engine::Ref<engine::Object> card;
    engine::Ref<engine::ui::Label> titleText, descriptionText;
    engine::Ref<engine::ui::Button> signInButton;
    engine::Ref<engine::ui::Label> signInButtonText, statusText;
    engine::Ref<engine::Object> agreementRow;
    engine::Ref<engine::ui::Button> agreementToggle;
    engine::Ref<engine::ui::Label> agreementCheckmark, agreementPrefix, agreementConnector;
    engine::Ref<engine::ui::Button> termsLink, privacyLink;
    engine::Ref<engine::ui::Label> termsLinkText, privacyLinkText;
    engine::Ref<engine::Object> legalPopupOverlay;
    engine::Ref<engine::ui::Button> legalPopupCloseButton;
    engine::Ref<engine::ui::Label> tapHintText;
    engine::Ref<engine::Object> popupCard, popupHeader;
    engine::Ref<engine::ui::Label> popupTitleText, popupMetaText;
    engine::Ref<engine::ui::ScrollView> popupScrollView;
    engine::Ref<engine::Object> popupContent;

  protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    void FindParts();
    void ConnectButtons();
    void ApplyPresentation();
    void ApplyStaticTexts();
    void UpdateAgreementUi();
    void UpdateSignInInteractivity();
    void StyleLink(engine::ui::Button* link, engine::ui::Label* label, bool enabled);
    void LayoutAgreementRow();
    float UnderlineThickness() const;
    void StartShake();
    void EndShake();
    void RenderDocumentContent(const LoginLegalDocumentData& document);
    bool RenderBlock(const LoginLegalBlockData& block);
    void RenderList(const LoginLegalBlockData& block);
    void RenderRawText(std::string_view rawText);
    void AddTextBlock(const std::string& markup, float fontSize, bool bold, bool italic, glm::vec4 color,
                      float bottomSpacing);
    void AddDivider();
    glm::vec2 ScreenPixels() const;

    static engine::Routine ShakeAgreementRowRoutine(LoginGateway* self);

    static LoginGateway* instance_;
    static engine::Object* viewObject_;

    std::function<void()> signInRequested;
    std::optional<LoginLegalBundleResponseData> legalBundle;
    bool agreementAccepted = false;
    bool isBusy = false;
    bool allowLoginWhenNoLegalDocument = false;
    bool requireAgreementCheckbox = true;
    engine::RoutineHandle agreementShakeRoutine;
    // Where the row rests: kept while a shake runs, so a shake that replaces another (or is cut
    // short by a hide) puts the row back where it was before the first one.
    std::optional<glm::vec2> rowRestPosition_;
    bool buttonsConnected_ = false;
};

}  // namespace online
