/*
 * Runs the sign-in screen: a button, a row for agreeing to the legal documents, and a pop-up that
 * renders one of them. The start-up sets the policy and the bundle and calls Show with a callback,
 * which a press reaches only after the busy, document and agreement checks. Changes to the busy
 * flag, the policy, the bundle or the acceptance are followed by UpdateAgreementUi and
 * UpdateSignInInteractivity, which redraw the row and the button from those fields. A link press
 * goes through OpenLegalDocument to RenderDocumentContent, which rebuilds the pop-up's children
 * from blocks or raw text. A press refused for lack of agreement shakes the row, whose resting
 * place is kept until the shake ends.
 */
#include "online/application/login/LoginGateway.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Picture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalLayout.h"
#include "online/application/login/LegalText.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/support/TextCase.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineViewLayer.h"
#include "online/ui/TopLayerView.h"

namespace online {

// Set together in awake and EnsureInstance and cleared together in onDestroy. Hiding the screen
// leaves them set, so the same view serves the next Show.
LoginGateway* LoginGateway::instance_ = nullptr;
engine::Object* LoginGateway::viewObject_ = nullptr;

namespace {

// Compared without regard to case in FindLegalDocument, which falls back to a document's position
// when no type matches.
constexpr const char* TermsType = "terms_of_service";
constexpr const char* PrivacyType = "privacy_policy";
constexpr const char* CheckMark = "\u2713";
// StyleLink finds the line it made earlier by this name, so restyling a link does not add a second
// one.
constexpr const char* UnderlineName = "Underline";

constexpr float HeadingSize1 = 28.0f;
constexpr float HeadingSize2 = 24.0f;
constexpr float HeadingSizeOther = 20.0f;
constexpr float BodySize = 20.0f;
constexpr float HeadingSpacing = 16.0f;
constexpr float ParagraphSpacing = 12.0f;
constexpr float ListSpacing = 10.0f;
constexpr float DividerHeight = 20.0f;
constexpr float DividerLineHeight = 2.0f;
constexpr float TextPadding = 4.0f;

std::string Text(std::string_view key) {
    return ConfigCtrl::GetStringByKey(key);
}

void SetLabel(engine::ui::Label* label, std::string text) {
    if (label)
        label->text = std::move(text);
}

// Null both when the path leads nowhere and when the object lacks the component; the callers skip
// null parts.
template <class T>
T* ComponentAt(const engine::Object& root, std::string_view path) {
    engine::Object* o = root.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

// Rounding to the nearest could make a box narrower than its text: a width of 83.2 must become 84,
// not 83.
float RoundUp(float v) {
    return std::ceil(v);
}

}  // namespace

void LoginGateway::RegisterComponent() {
    RegisterOnlineUiComponents();
    if (!engine::ComponentRegistry::has("LoginGateway"))
        engine::ComponentRegistry::add<LoginGateway>("LoginGateway");
}

LoginGateway* LoginGateway::EnsureInstance() {
    if (instance_)
        return instance_;
    engine::World* world = engine::World::current();
    if (!world)
        return nullptr;
    RegisterComponent();
    // Presses need a dispatcher in the world, so one is ensured before the view is loaded. Show
    // repeats this for the reason given there.
    engine::ui::EventDispatcher::ensure(*world, true);
    engine::Object* view = OnlineViewLayer::LoadViewObj(AssetPath, SortingOrder);
    if (!view)
        return nullptr;
    // The view asset need not carry the component; it is added when absent.
    auto* gateway = view->getComponent<LoginGateway>();
    if (!gateway)
        gateway = view->addComponent<LoginGateway>();
    viewObject_ = view;
    instance_ = gateway;
    return gateway;
}

// Without create this only looks, so a caller can reach an existing screen without bringing one
// up.
IInteractiveSignInScreen* LoginGateway::SignInScreen(bool create) {
    return create ? EnsureInstance() : instance_;
}

// --- Creation and lifetime

void LoginGateway::awake() {
    instance_ = this;
    viewObject_ = &object();
    // Must come first: the steps below act on the references found here and skip null ones.
    // ConnectButtons before it would connect nothing and still set its flag, so no later call
    // could make up for it.
    FindParts();
    ApplyPresentation();
    ApplyStaticTexts();
    ConnectButtons();
    // The view starts hidden and waits for Show.
    Hide();
}

void LoginGateway::onDisable() {
    // A hide during a shake ends the shake's routine silently; the row goes back to rest here.
    EndShake();
}

void LoginGateway::onDestroy() {
    // The statics are cleared only while they still name this screen, so a successor's entry is
    // left alone.
    if (instance_ == this) {
        instance_ = nullptr;
        viewObject_ = nullptr;
    }
    // The handlers capture this, so they are taken off before the screen goes.
    for (engine::ui::Button* b : {signInButton.get(), agreementToggle.get(), termsLink.get(),
                                  privacyLink.get(), legalPopupCloseButton.get()})
        if (b)
            b->onClick.removeAll(this);
}

void LoginGateway::FindParts() {
    const engine::Object& root = object();
    using engine::ui::Button;
    using engine::ui::Label;
    card = root.find("Card");
    titleText = ComponentAt<Label>(root, "Card/Title");
    descriptionText = ComponentAt<Label>(root, "Card/Description");
    signInButton = ComponentAt<Button>(root, "Card/GoogleSignInButton");
    signInButtonText = ComponentAt<Label>(root, "Card/GoogleSignInButton/ButtonText");
    statusText = ComponentAt<Label>(root, "Card/Status");
    agreementRow = root.find("Card/AgreementRow");
    agreementToggle = ComponentAt<Button>(root, "Card/AgreementRow/AgreementToggle");
    agreementCheckmark = ComponentAt<Label>(root, "Card/AgreementRow/AgreementToggle/Checkmark");
    agreementPrefix = ComponentAt<Label>(root, "Card/AgreementRow/AgreementPrefix");
    agreementConnector = ComponentAt<Label>(root, "Card/AgreementRow/AgreementConnector");
    termsLink = ComponentAt<Button>(root, "Card/AgreementRow/TermsLink");
    termsLinkText = ComponentAt<Label>(root, "Card/AgreementRow/TermsLink/Text");
    privacyLink = ComponentAt<Button>(root, "Card/AgreementRow/PrivacyLink");
    privacyLinkText = ComponentAt<Label>(root, "Card/AgreementRow/PrivacyLink/Text");
    legalPopupOverlay = root.find("LegalPopupOverlay");
    if (engine::Object* overlay = legalPopupOverlay.get()) {
        // The whole overlay closes the pop-up; an asset that forgot its button still gets one.
        legalPopupCloseButton = overlay->getComponent<Button>();
        // The tint is turned off on an added button so that the overlay's picture does not change
        // colour under the pointer.
        if (!legalPopupCloseButton) {
            legalPopupCloseButton = overlay->addComponent<Button>();
            legalPopupCloseButton->tintEnabled = false;
        }
    }
    tapHintText = ComponentAt<Label>(root, "LegalPopupOverlay/TapHint");
    popupCard = root.find("LegalPopupOverlay/PopupCard");
    popupHeader = root.find("LegalPopupOverlay/PopupCard/Header");
    popupTitleText = ComponentAt<Label>(root, "LegalPopupOverlay/PopupCard/Header/Title");
    popupMetaText = ComponentAt<Label>(root, "LegalPopupOverlay/PopupCard/Header/Meta");
    popupScrollView = ComponentAt<engine::ui::ScrollView>(root, "LegalPopupOverlay/PopupCard/ScrollView");
    popupContent = root.find("LegalPopupOverlay/PopupCard/ScrollView/Viewport/Content");

    // Texts that come from the server are shown as written, never read as markup.
    for (Label* plain :
         {popupTitleText.get(), popupMetaText.get(), termsLinkText.get(), privacyLinkText.get()})
        if (plain)
            plain->richText = false;
    if (engine::Object* content = popupContent.get()) {
        // RenderDocumentContent adds its blocks as children here and gives them no positions of
        // their own, so a vertical layout has to stack them.
        if (!content->getComponent<engine::ui::VerticalLayout>()) {
            auto* stack = content->addComponent<engine::ui::VerticalLayout>();
            stack->fitContent = true;
        }
    }
}

void LoginGateway::ConnectButtons() {
    // A second round of handlers would run every press twice; the agreement would then flip and
    // flip back.
    if (buttonsConnected_)
        return;
    buttonsConnected_ = true;
    if (auto* b = signInButton.get())
        b->onClick.add([this] { OnClickSignIn(); }, this);
    if (auto* b = agreementToggle.get())
        b->onClick.add([this] { OnToggleAgreement(); }, this);
    // The document is looked up at the press rather than now, so the link follows a bundle set
    // later.
    if (auto* b = termsLink.get())
        b->onClick.add([this] { OpenLegalDocument(TermsDocument()); }, this);
    if (auto* b = privacyLink.get())
        b->onClick.add([this] { OpenLegalDocument(PrivacyDocument()); }, this);
    if (auto* b = legalPopupCloseButton.get())
        b->onClick.add([this] { CloseLegalPopup(); }, this);
}

void LoginGateway::ApplyStaticTexts() {
    SetLabel(titleText.get(), Text(CustomLanguageKey::GoogleLoginTitle));
    SetLabel(descriptionText.get(), Text(CustomLanguageKey::GoogleLoginDescription));
    SetLabel(signInButtonText.get(), Text(CustomLanguageKey::GoogleLoginButton));
    SetLabel(agreementPrefix.get(), Text(CustomLanguageKey::GoogleLoginAgreementPrefix));
    SetLabel(agreementConnector.get(), Text(CustomLanguageKey::GoogleLoginAgreementConnector));
    SetLabel(tapHintText.get(), Text(CustomLanguageKey::GoogleLoginTapToClose));
    // The row and the button come last because their captions, sizes and colours also depend on
    // the documents and the acceptance, not on the language alone.
    UpdateAgreementUi();
    UpdateSignInInteractivity();
}

glm::vec2 LoginGateway::ScreenPixels() const {
    // The canvas's own size is preferred; the screen service answers only when the view has no
    // canvas above it.
    if (engine::ui::Canvas* canvas = object().getComponentInParent<engine::ui::Canvas>())
        return canvas->screenSize();
    const engine::Screen& screen = world().services().get<engine::Screen>();
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

float LoginGateway::CardScale(glm::vec2 screen) {
    // The negated tests also catch NaN, so a screen with no usable size leaves the card unscaled.
    if (!(screen.x > 0.0f) || !(screen.y > 0.0f))
        return 1.0f;
    // The tighter side decides, and the card only ever grows. 1000 by 1500 gives 1.163 and 1.071,
    // so 1.071; 720 by 1280 gives 0.837, raised to 1; 1080 by 1920 gives 1.256, held at 1.25.
    return std::clamp(std::min(screen.x / 860.0f, screen.y / 1400.0f), 1.0f, 1.25f);
}

void LoginGateway::ApplyPresentation() {
    if (engine::Object* c = card.get()) {
        // Worked out anew at creation, on each Show and whenever a document opens, so the card
        // follows a screen size that changed in between.
        const float scale = CardScale(ScreenPixels());
        c->setLocalScale({scale, scale, 1.0f});
    }
    for (engine::ui::Label* label : {termsLinkText.get(), privacyLinkText.get()})
        if (label)
            label->wrap = false;
    if (auto* scroll = popupScrollView.get())
        scroll->scrollSensitivity = PopupScrollSensitivity;
    UpdateSignInInteractivity();
}

// --- The operations of the start-up

bool LoginGateway::IsVisible() const {
    // Looks at the view's own flag, the one Show and Hide set, not at its parents.
    return object().activeSelf();
}

// The first flag lets sign-in go ahead when there is no document at all. The second demands the
// tick even where the bundle does not ask for it.
void LoginGateway::SetClientPolicy(bool allowWithoutDocument, bool requireCheckbox) {
    allowLoginWhenNoLegalDocument = allowWithoutDocument;
    requireAgreementCheckbox = requireCheckbox;
    UpdateAgreementUi();
    UpdateSignInInteractivity();
}

// The bundle is copied, so the caller may drop its own; null removes the current one.
void LoginGateway::SetLegalBundle(const LoginLegalBundleResponseData* bundle) {
    if (bundle)
        legalBundle = *bundle;
    else
        legalBundle.reset();
    // Acceptance is read again for the new bundle, so a tick made for the previous one does not
    // carry over by itself.
    agreementAccepted = LoginLegalConsentStore::IsAccepted(LegalBundle());
    // An open pop-up would still show a document of the bundle just replaced.
    CloseLegalPopup();
    ApplyStaticTexts();
}

void LoginGateway::Show(std::function<void()> onSignInRequested, std::string_view legalStatusMessage) {
    signInRequested = std::move(onSignInRequested);
    // The dispatcher found at creation may have belonged to a view closed since (the loading card
    // brings its own and closes just before this screen shows): without one no press would arrive.
    engine::ui::EventDispatcher::ensure(world(), true);
    object().setActive(true);
    // The scale is set before the texts, because restyling the links measures the underline
    // against the card's scale.
    ApplyPresentation();
    ApplyStaticTexts();
    CloseLegalPopup();
    // Releases the button and the box if an earlier attempt left them locked.
    SetBusy(false);
    // The general failure text appears only when sign-in is impossible and the caller gave no
    // reason. Otherwise the caller's message is shown, and an empty one clears the old status.
    if (!HasLegalDocument() && !allowLoginWhenNoLegalDocument && legalStatusMessage.empty())
        SetStatusByKey(CustomLanguageKey::GoogleLoginLegalFailed);
    else
        SetStatus(legalStatusMessage);
}

void LoginGateway::Hide() {
    object().setActive(false);
    CloseLegalPopup();
}

void LoginGateway::SetBusy(bool busy) {
    // Busy locks the sign-in button and the agreement box, while the document links stay open for
    // reading.
    isBusy = busy;
    SetLabel(signInButtonText.get(), Text(CustomLanguageKey::GoogleLoginButton));
    UpdateAgreementUi();
    UpdateSignInInteractivity();
}

void LoginGateway::SetStatus(std::string_view message) {
    SetLabel(statusText.get(), std::string(message));
}

void LoginGateway::SetStatusByKey(std::string_view key) {
    SetStatus(Text(key));
}

// --- Presses

void LoginGateway::OnClickSignIn() {
    // The same condition that makes the button pressable in UpdateSignInInteractivity; keep the
    // two in step.
    if (isBusy || (!HasLegalDocument() && !allowLoginWhenNoLegalDocument))
        return;
    // A missing tick does not disable the button. The press is taken, so the player is told what
    // is missing and sees the row shake.
    if (IsAgreementBlockingSignIn()) {
        TopLayerView::FloatingText(CustomLanguageKey::GoogleLoginAgreementRequired);
        StartShake();
        return;
    }
    SetStatusByKey(CustomLanguageKey::GoogleLoginStatusOpening);
    // Set before the callback, so that one which fails at once can call SetBusy(false) and have
    // the last word.
    SetBusy(true);
    if (signInRequested) {
        // The callback may hide or replace the screen; it runs from a copy.
        auto requested = signInRequested;
        requested();
    }
}

void LoginGateway::OnToggleAgreement() {
    if (!HasLegalDocument())
        return;
    agreementAccepted = !agreementAccepted;
    // Both ticking and unticking are stored, so SetLegalBundle reads back the latest choice for
    // this bundle.
    LoginLegalConsentStore::SetAccepted(LegalBundle(), agreementAccepted);
    UpdateAgreementUi();
    UpdateSignInInteractivity();
}

// --- Documents

const LoginLegalDocumentData* LoginGateway::FindLegalDocument(std::string_view documentType,
                                                              int fallbackIndex) const {
    // The returned pointer leads into legalBundle and holds only until SetLegalBundle replaces it.
    if (!legalBundle || !legalBundle->documents || legalBundle->documents->empty())
        return nullptr;
    const auto& documents = *legalBundle->documents;
    for (const auto& document : documents)
        if (document && EqualsIgnoreCase(document->document_type, documentType))
            return &*document;
    // With no matching type the position decides, whatever the type says: in a bundle of two
    // documents with unknown types, the first serves as the terms and the second as the privacy
    // policy. The entry there may itself be null.
    if (fallbackIndex >= 0 && static_cast<std::size_t>(fallbackIndex) < documents.size()) {
        const auto& fallback = documents[static_cast<std::size_t>(fallbackIndex)];
        return fallback ? &*fallback : nullptr;
    }
    return nullptr;
}

const LoginLegalDocumentData* LoginGateway::TermsDocument() const {
    return FindLegalDocument(TermsType, 0);
}

const LoginLegalDocumentData* LoginGateway::PrivacyDocument() const {
    return FindLegalDocument(PrivacyType, 1);
}

bool LoginGateway::HasLegalDocument() const {
    return TermsDocument() || PrivacyDocument();
}

bool LoginGateway::IsAgreementBlockingSignIn() const {
    // With nothing to agree to, the tick is not asked for; whether sign-in may go ahead is then up
    // to allowLoginWhenNoLegalDocument.
    if (!HasLegalDocument())
        return false;
    if (requireAgreementCheckbox)
        return !agreementAccepted;
    // The bundle can be read without a test here, since HasLegalDocument is true only when one is
    // set.
    return legalBundle->require_checkbox && !agreementAccepted;
}

bool LoginGateway::IsPopupOpen() const {
    const engine::Object* overlay = legalPopupOverlay.get();
    return overlay && overlay->activeSelf();
}

void LoginGateway::CloseLegalPopup() {
    if (engine::Object* overlay = legalPopupOverlay.get())
        overlay->setActive(false);
}

void LoginGateway::OpenLegalDocument(const LoginLegalDocumentData* document) {
    if (!document)
        return;
    // The document is copied: rendering must not depend on the bundle staying as it is.
    const LoginLegalDocumentData shown = *document;
    if (engine::Object* overlay = legalPopupOverlay.get()) {
        overlay->setActive(true);
        overlay->setAsLastSibling();
    }
    ApplyPresentation();

    std::string title = LegalText::SanitizeDisplayText(shown.title);
    // A title of nothing but tags also comes out empty. The heading then goes by type: the privacy
    // title for that type, the terms title for anything else.
    if (title.empty())
        title = Text(EqualsIgnoreCase(shown.document_type, PrivacyType)
                         ? CustomLanguageKey::GoogleLoginPrivacyTitle
                         : CustomLanguageKey::GoogleLoginTermsTitle);
    SetLabel(popupTitleText.get(), title);

    const std::string version = LegalText::SanitizeDisplayText(shown.version);
    const std::string effective = LegalText::SanitizeDisplayText(shown.effective_at);
    // Version "1.2" alone gives "v1.2", and an effective text is joined after a bar. With neither,
    // the label is set empty so the previous document's line does not linger.
    std::string meta = version.empty() ? std::string() : "v" + version;
    if (!effective.empty())
        meta = meta.empty() ? effective : meta + " | " + effective;
    SetLabel(popupMetaText.get(), meta);

    RenderDocumentContent(shown);

    // Lay the new content out now, so the scroll view measures it, and show its top.
    engine::ui::UiSystem::ensure(world()).layout();
    if (auto* scroll = popupScrollView.get())
        scroll->setVerticalNormalizedPosition(1.0f);
}

void LoginGateway::RenderDocumentContent(const LoginLegalDocumentData& document) {
    engine::Object* content = popupContent.get();
    if (!content)
        return;
    // A copy of the list, because destroying a child may change the one the content holds.
    const std::vector<engine::Object*> old = content->children();
    for (engine::Object* child : old)
        child->destroy();
    if (document.blocks) {
        bool rendered = false;
        for (const auto& block : *document.blocks)
            if (block && RenderBlock(*block))
                rendered = true;
        // Raw text is the fallback for a document without blocks or one whose blocks yielded
        // nothing, such as a single list with neither items nor text.
        if (rendered)
            return;
    }
    RenderRawText(document.raw_text);
}

namespace {

// The markup of one element: its runs when it has any, else its text made plain and escaped.
std::string ElementMarkup(const std::string& text, const LegalRuns& runs) {
    // Runs win over the plain text. In the other case escaping comes last, because normalising
    // decodes references: an encoded less-than sign turns into a real one and has to be escaped
    // again for the rich-text label.
    if (runs && !runs->empty())
        return LoginGateway::BuildRichTextFromRuns(runs);
    return LegalText::EscapeRichText(LegalText::NormalizeLegalText(text));
}

}  // namespace

// The result tells the caller whether the block counts as content; false comes only from a list
// that has neither items nor text.
bool LoginGateway::RenderBlock(const LoginLegalBlockData& block) {
    // Lower-casing lets "Heading" match. An empty type is a paragraph, and a type not tested for
    // below reaches the same paragraph rendering at the end.
    std::string type = ToLowerAscii(block.type);
    if (type.empty())
        type = "paragraph";
    if (type == "heading") {
        // Level 1 gives 28, level 2 gives 24 and every other level 20. That last size equals body
        // text, so bold and the wider spacing set such a heading apart.
        const float size = block.level == 1   ? HeadingSize1
                           : block.level == 2 ? HeadingSize2
                                              : HeadingSizeOther;
        AddTextBlock(ElementMarkup(block.text, block.runs), size, true, false, InkColor, HeadingSpacing);
        return true;
    }
    if (type == "list") {
        const bool hasItems = block.items && !block.items->empty();
        // Refused here so that an empty list does not keep the raw text from being used.
        if (!hasItems && block.text.empty())
            return false;
        RenderList(block);
        return true;
    }
    if (type == "divider") {
        AddDivider();
        return true;
    }
    if (type == "quote") {
        AddTextBlock(ElementMarkup(block.text, block.runs), BodySize, false, true, SecondaryInkColor,
                     ParagraphSpacing);
        return true;
    }
    AddTextBlock(ElementMarkup(block.text, block.runs), BodySize, false, false, InkColor, ParagraphSpacing);
    return true;
}

void LoginGateway::RenderList(const LoginLegalBlockData& block) {
    if (block.items && !block.items->empty()) {
        int number = 0;
        for (const auto& item : *block.items) {
            if (!item)
                continue;
            // Counts only the items shown, so a null entry leaves no gap: a, null, b becomes "1.
            // a" and "2. b".
            ++number;
            const std::string marker = block.ordered ? fmt::format("{}. ", number) : std::string("\u2022 ");
            AddTextBlock(marker + ElementMarkup(item->text, item->runs), BodySize, false, false, InkColor,
                         ListSpacing);
        }
        return;
    }
    // A list without items is shown as a single entry made from the block's own text or runs.
    if (!block.text.empty())
        AddTextBlock((block.ordered ? std::string("1. ") : std::string("\u2022 ")) +
                         ElementMarkup(block.text, block.runs),
                     BodySize, false, false, InkColor, ListSpacing);
}

void LoginGateway::RenderRawText(std::string_view rawText) {
    // Normalising leaves at most two line ends in a row, with no spaces or tabs around them, so
    // each pair found below marks one paragraph gap.
    const std::string text = LegalText::NormalizeLegalText(rawText);
    // Views into text, which must stay alive and unchanged for the whole loop.
    std::string_view rest = text;
    while (!rest.empty()) {
        // For "A", two line ends, "B", one line end and "C", the first cut is 1 and three
        // characters are removed. The next search finds none, so the rest becomes one block that
        // keeps its single line break.
        const std::size_t cut = rest.find("\n\n");
        const std::string_view part = rest.substr(0, cut);
        const std::string_view trimmed = LegalText::Trim(part);
        if (!trimmed.empty())
            AddTextBlock(LegalText::EscapeRichText(trimmed), BodySize, false, false, InkColor,
                         ParagraphSpacing);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 2);
    }
}

std::string LoginGateway::BuildRichTextFromRuns(const LegalRuns& runs) {
    std::string out;
    if (!runs)
        return out;
    for (const auto& run : *runs) {
        if (!run)
            continue;
        // Not trimmed, since a space at the edge of a run separates it from its neighbour: "Read "
        // followed by "this" must not become "Readthis". Escaping comes before the tags are added,
        // so only the tags added here act as markup.
        std::string piece = LegalText::EscapeRichText(LegalText::NormalizeInlineText(run->text));
        // Each style wraps the piece made so far, bold innermost, then italic, then colour, so the
        // tags close in the reverse order of opening.
        if (run->bold)
            piece = "<b>" + piece + "</b>";
        if (run->italic)
            piece = "<i>" + piece + "</i>";
        // A link only changes the colour of its text; its target is not put into the markup.
        if (!run->link.empty())
            piece = fmt::format("<color=#{}>{}</color>", LinkColorHex, piece);
        out += piece;
    }
    return out;
}

void LoginGateway::AddTextBlock(const std::string& markup, float fontSize, bool bold, bool italic,
                                glm::vec4 color, float bottomSpacing) {
    engine::Object* content = popupContent.get();
    if (!content)
        return;
    // The block grows with its text; its bottom padding is the spacing below it.
    engine::Object* blockObject = world().createObject("TextBlock", content);
    auto& rect = engine::ui::rectOf(*blockObject);
    rect.anchorMin = rect.anchorMax = {0.0f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    auto* element = blockObject->addComponent<engine::ui::LayoutElement>();
    // Room for at least one line and the gap below it: a paragraph of size 20 with spacing 12
    // takes 32 units or more.
    element->minHeight = fontSize + bottomSpacing;
    auto* stack = blockObject->addComponent<engine::ui::VerticalLayout>();
    stack->padding = {0.0f, 0.0f, 0.0f, bottomSpacing};

    engine::Object* textObject = world().createObject("Text", blockObject);
    engine::ui::rectOf(*textObject).pivot = {0.5f, 1.0f};
    auto* label = textObject->addComponent<engine::ui::Label>();
    label->text = markup;
    label->fontSize = fontSize;
    label->bold = bold;
    label->italic = italic;
    label->color = color;
    // The markup is read as rich text here, so callers must have escaped whatever came from a
    // document.
    label->richText = true;
    label->alignment = engine::ui::TextAlignment::UpperLeft;
    label->wrap = true;
    label->lineSpacing = TextLineSpacing;
    // The text takes no presses itself, so they go to what lies behind it.
    label->raycastTarget = false;
}

void LoginGateway::AddDivider() {
    engine::Object* content = popupContent.get();
    if (!content)
        return;
    engine::Object* divider = world().createObject("Divider", content);
    auto& rect = engine::ui::rectOf(*divider);
    rect.anchorMin = rect.anchorMax = {0.0f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    auto* element = divider->addComponent<engine::ui::LayoutElement>();
    // Minimum and preferred height are the same, giving the divider a fixed 20 units in the stack.
    element->minHeight = element->preferredHeight = DividerHeight;

    engine::Object* line = world().createObject("Line", divider);
    auto& lineRect = engine::ui::rectOf(*line);
    // Anchored across the full width at half height. A line of 2 in a block of 20 leaves 9 units
    // above and 9 below.
    lineRect.anchorMin = {0.0f, 0.5f};
    lineRect.anchorMax = {1.0f, 0.5f};
    lineRect.sizeDelta = {0.0f, DividerLineHeight};
    auto* picture = line->addComponent<engine::ui::Picture>();
    picture->color = DividerColor;
    picture->raycastTarget = false;
}

// --- The agreement row and the button

void LoginGateway::StyleLink(engine::ui::Button* link, engine::ui::Label* label, bool enabled) {
    if (!link)
        return;
    link->interactable = enabled;
    // The link's look is set by hand below; a tint would work on the background, which is to stay
    // invisible.
    link->tintEnabled = false;
    engine::Object& linkObject = link->object();
    // Transparent, but the whole link still takes presses.
    auto* background = linkObject.getComponent<engine::ui::Picture>();
    if (!background)
        background = linkObject.addComponent<engine::ui::Picture>();
    background->color.w = 0.0f;
    background->raycastTarget = true;

    const bool hasLabel = label && !label->text.empty();
    if (label) {
        // Weight and wrapping are settled before the label is measured, because both affect the
        // preferred size.
        label->bold = enabled;
        label->color = enabled ? LinkActiveColor : LinkDisabledColor;
        label->wrap = false;
        label->raycastTarget = false;
        auto& rect = engine::ui::rectOf(linkObject);
        // A text 83.2 wide gives 84 plus 4 of padding, so 88. The height has a minimum, which
        // keeps a small caption easy to press.
        const float width = RoundUp(label->preferredWidth()) + TextPadding;
        const float height = std::max(LinkMinHeight, RoundUp(label->preferredHeight()));
        rect.setSize({width, height});
    }

    engine::Object* underline = linkObject.find(UnderlineName);
    // Made the first time the link is enabled with a caption, then found by name and only shown or
    // hidden.
    if (!underline && enabled && hasLabel) {
        underline = world().createObject(UnderlineName, &linkObject);
        auto& rect = engine::ui::rectOf(*underline);
        rect.anchorMin = {0.0f, 0.0f};
        rect.anchorMax = {1.0f, 0.0f};
        rect.pivot = {0.5f, 0.0f};
        rect.sizeDelta = {0.0f, 1.0f};
        auto* line = underline->addComponent<engine::ui::Picture>();
        line->sprite = background->sprite;
        line->raycastTarget = false;
    }
    if (underline) {
        if (auto* line = underline->getComponent<engine::ui::Picture>())
            line->color = LinkActiveColor;
        // One unit, but never thinner than a screen pixel: a thinner line falls between the pixels
        // and is not drawn at all on a small screen.
        engine::ui::rectOf(*underline).sizeDelta.y = UnderlineThickness();
        underline->setActive(enabled && hasLabel);
    }
    // A link without its document disappears altogether, and LayoutAgreementRow then gives it no
    // room.
    linkObject.setActive(enabled);
}

float LoginGateway::UnderlineThickness() const {
    // Pixels per unit is the canvas scale times the card's own. At 0.4 and 1.25 that is 0.5, so
    // the line becomes 2 units thick; at 2 pixels per unit it stays 1. A scale of zero or less
    // also gives 1, which avoids the division.
    float pixelsPerUnit = 1.0f;
    if (auto* canvas = object().getComponentInParent<engine::ui::Canvas>())
        pixelsPerUnit = canvas->scaleFactor();
    if (const engine::Object* c = card.get())
        pixelsPerUnit *= c->localScale().y;
    return pixelsPerUnit > 0.0f ? std::max(1.0f, 1.0f / pixelsPerUnit) : 1.0f;
}

void LoginGateway::UpdateAgreementUi() {
    const bool hasDocument = HasLegalDocument();
    if (engine::Object* row = agreementRow.get())
        row->setActive(hasDocument);

    if (auto* mark = agreementCheckmark.get()) {
        mark->text = agreementAccepted ? CheckMark : "";
        mark->color = agreementAccepted ? AgreementCheckmarkColor : AgreementCheckmarkIdleColor;
    }
    if (auto* box = agreementToggle.get()) {
        if (auto* picture = box->object().getComponent<engine::ui::Graphic>())
            picture->color = agreementAccepted ? AgreementCheckedColor : AgreementUncheckedColor;
        // The box is locked during a sign-in, so the acceptance cannot change while the request is
        // under way.
        box->interactable = hasDocument && !isBusy;
    }

    const LoginLegalDocumentData* terms = TermsDocument();
    const LoginLegalDocumentData* privacy = PrivacyDocument();
    // The localised caption comes first; the document's own title, cleaned to one line, stands in
    // when that text is empty.
    const auto linkLabel = [](const char* key, const LoginLegalDocumentData* document) {
        std::string label = Text(key);
        if (label.empty() && document)
            label = LegalText::SanitizeDisplayText(document->title);
        return label;
    };
    SetLabel(termsLinkText.get(), linkLabel(CustomLanguageKey::GoogleLoginTermsTitle, terms));
    SetLabel(privacyLinkText.get(), linkLabel(CustomLanguageKey::GoogleLoginPrivacyTitle, privacy));
    StyleLink(termsLink.get(), termsLinkText.get(), terms != nullptr);
    StyleLink(privacyLink.get(), privacyLinkText.get(), privacy != nullptr);
    // The connecting word makes sense only between two links.
    if (auto* connector = agreementConnector.get())
        connector->object().setActive(terms != nullptr && privacy != nullptr);

    // Comes last because the steps above change the captions, the widths and which links are
    // shown.
    LayoutAgreementRow();
}

void LoginGateway::LayoutAgreementRow() {
    engine::Object* row = agreementRow.get();
    if (!row)
        return;
    // The left edge of the next item, counted from the row's left side and moved on by each item
    // placed.
    float x = 0.0f;
    const auto place = [&x](engine::Object& item, glm::vec2 size) {
        auto& rect = engine::ui::rectOf(item);
        rect.setAnchors({0.0f, 0.5f});
        rect.pivot = {0.5f, 0.5f};
        rect.sizeDelta = size;
        // The pivot is the item's centre, so half its width is added: an item 40 wide placed at 0
        // has its centre at 20, and the next one starts at 40 plus the gap.
        rect.anchoredPosition = {x + size.x * 0.5f, 0.0f};
        x += size.x + RowGap;
    };
    const auto textWidth = [](const engine::ui::Label& label) {
        return RoundUp(label.preferredWidth()) + TextPadding;
    };
    const auto placeLink = [&](engine::ui::Button* link, engine::ui::Label* label) {
        if (!link || !link->object().activeSelf())
            return;
        const float current = engine::ui::rectOf(link->object()).size().x;
        // Takes the wider of the size StyleLink gave the link and the text's present need.
        const float width = label ? std::max(current, textWidth(*label)) : current;
        place(link->object(), {width, RowTextHeight});
    };

    if (auto* box = agreementToggle.get())
        place(box->object(), {BoxSize, BoxSize});
    if (auto* prefix = agreementPrefix.get())
        place(prefix->object(), {textWidth(*prefix), RowTextHeight});
    placeLink(termsLink.get(), termsLinkText.get());
    if (auto* connector = agreementConnector.get(); connector && connector->object().activeSelf())
        place(connector->object(), {textWidth(*connector), RowTextHeight});
    placeLink(privacyLink.get(), privacyLinkText.get());

    // The gap added after the last item is taken off again, and a short row still keeps the
    // minimum width.
    engine::ui::rectOf(*row).setSize({std::max(RowMinWidth, x - RowGap), RowHeight});
}

void LoginGateway::UpdateSignInInteractivity() {
    auto* button = signInButton.get();
    if (!button)
        return;
    // A missing agreement is left out on purpose, since OnClickSignIn needs the press to explain
    // it.
    const bool pressable = !isBusy && (HasLegalDocument() || allowLoginWhenNoLegalDocument);
    button->interactable = pressable;
    button->tintEnabled = true;
    // The tint multiplies the button's picture, so the picture stays white and the tints carry the
    // colours of each state.
    if (auto* background = button->object().getComponent<engine::ui::Graphic>())
        background->color = PrimaryButtonColor;
    engine::ui::ColorTints& tints = button->colors;
    if (pressable) {
        tints.normal = PrimaryButtonColor;
        tints.highlighted = PrimaryButtonHighlightedColor;
        tints.pressed = PrimaryButtonPressedColor;
    } else {
        // All three states get the disabled colour, so the button shows no reaction to the pointer
        // while it cannot be used.
        tints.normal = tints.highlighted = tints.pressed = PrimaryButtonDisabledColor;
    }
    tints.disabled = PrimaryButtonDisabledColor;
    tints.fadeDuration = ButtonFadeSeconds;
    if (auto* label = signInButtonText.get())
        label->color = pressable ? PrimaryButtonTextColor : PrimaryButtonTextDisabledColor;
}

// --- The shake

bool LoginGateway::IsShaking() const {
    return agreementShakeRoutine.running();
}

void LoginGateway::StartShake() {
    engine::Object* row = agreementRow.get();
    // A hidden row is not shaken, and no resting place is recorded for it.
    if (!row || !row->activeInHierarchy())
        return;
    // In the middle of a shake the row is off its place, so the position recorded by the first
    // shake is kept. Reading it again here would let repeated presses shift the row for good.
    if (agreementShakeRoutine.running())
        agreementShakeRoutine.stop();
    else
        rowRestPosition_ = engine::ui::rectOf(*row).anchoredPosition;
    agreementShakeRoutine = startRoutine(ShakeAgreementRowRoutine(this));
}

// Stopping the routine skips its closing lines, so the row is put back here instead. A recorded
// position means a shake was left unfinished; after a completed one there is nothing to restore.
void LoginGateway::EndShake() {
    if (agreementShakeRoutine.running())
        agreementShakeRoutine.stop();
    agreementShakeRoutine = {};
    if (rowRestPosition_) {
        if (engine::Object* row = agreementRow.get())
            engine::ui::rectOf(*row).anchoredPosition = *rowRestPosition_;
        rowRestPosition_.reset();
    }
}

engine::Routine LoginGateway::ShakeAgreementRowRoutine(LoginGateway* self) {
    // Copied once at the start, so each frame's offset is measured from the same point and does
    // not add up.
    const glm::vec2 rest = self->rowRestPosition_.value_or(glm::vec2(0.0f));
    double elapsed = 0.0;
    while (elapsed < ShakeSeconds) {
        co_await engine::NextFrame{};
        // Looked up again after every wait, because the row may have gone in the meantime.
        engine::Object* row = self->agreementRow.get();
        if (!row)
            co_return;
        elapsed += self->world().time().deltaTime;
        const float t = std::clamp(static_cast<float>(elapsed / ShakeSeconds), 0.0f, 1.0f);
        // A sine wave whose swing shrinks evenly: halfway through, the row moves at most half of
        // ShakeAmplitude, and at the end the factor is zero, so it settles without a jump.
        const float offset =
            (1.0f - t) * std::sin(t * std::numbers::pi_v<float> * ShakeHalfTurns) * ShakeAmplitude;
        engine::ui::rectOf(*row).anchoredPosition = {rest.x + offset, rest.y};
    }
    if (engine::Object* row = self->agreementRow.get())
        engine::ui::rectOf(*row).anchoredPosition = rest;
    // Tells EndShake that nothing is left to undo.
    self->rowRestPosition_.reset();
}

}  // namespace online
