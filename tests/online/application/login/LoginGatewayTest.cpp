// The sign-in screen on a stepped clock, built from its packaged view asset and fed fake legal
// bundles: the agreement row, the sign-in press, the stored consent, the shake, the legal pop-up and
// the rendering of the server's structured (and untrusted) text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/render/Screen.h"
#include "engine/storage/MemoryPreferences.h"  // the default preferences of a world
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/login/LoginGateway.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/OnlineViewLayer.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using engine::testing::SteppedWorld;
using Key = CustomLanguageKey;

std::string Text(const char* key) {
    return ConfigCtrl::GetStringByKey(key);
}

// Builds a document with a version, a date and a raw text that names its type. "Body of
// terms_of_service" on screen therefore shows both that the raw text was used and whose it was.
LoginLegalDocumentData Document(std::string type, std::string title = "") {
    LoginLegalDocumentData d;
    d.document_type = std::move(type);
    d.title = std::move(title);
    d.version = "3";
    d.effective_at = "2026-01-01";
    d.raw_text = "Body of " + d.document_type;
    return d;
}

// Builds a bundle whose list is always present: Bundle({}) has an empty list, which differs from a
// bundle whose `documents` is not set. The slots are optional too, so null ones can be added by
// hand.
LoginLegalBundleResponseData Bundle(std::vector<LoginLegalDocumentData> documents, std::string id = "set-1") {
    LoginLegalBundleResponseData b;
    b.policy_set_id = std::move(id);
    b.documents.emplace();
    for (auto& d : documents)
        b.documents->emplace_back(std::move(d));
    return b;
}

LoginLegalBundleResponseData TwoDocuments(std::string id = "set-1") {
    return Bundle({Document("terms_of_service", "Terms"), Document("privacy_policy", "Privacy")},
                  std::move(id));
}

// Builds one run of styled text. A link that is not empty turns the run into a link; `underline`
// has no parameter here and is set by the one case that needs it.
LoginLegalInlineRunData InlineRun(std::string text, bool bold = false, bool italic = false,
                                  std::string link = "") {
    LoginLegalInlineRunData r;
    r.text = std::move(text);
    r.bold = bold;
    r.italic = italic;
    r.link = std::move(link);
    return r;
}

// LegalRuns is itself optional, so the list must be made with emplace() before anything is put in
// it. No runs at all is written as std::nullopt instead.
LegalRuns Runs(std::vector<LoginLegalInlineRunData> runs) {
    LegalRuns out;
    out.emplace();
    for (auto& r : runs)
        out->emplace_back(std::move(r));
    return out;
}

// `level` matters for headings: 1 gives size 28, 2 gives 24, and 3 or 0 gives 20. A paragraph has
// size 20 even though its level is 1 here.
LoginLegalBlockData Block(std::string type, std::string text = "", int level = 1) {
    LoginLegalBlockData b;
    b.type = std::move(type);
    b.text = std::move(text);
    b.level = level;
    return b;
}

// One rendered entry of the pop-up's content: its element's name, and its label when it has one.
struct Entry {
    std::string name;
    // Points into the pop-up's own objects and is not owned. Opening another document replaces
    // those objects, so use it before the next Render.
    engine::ui::Label* label = nullptr;
    // Stays at -1 when the element has no LayoutElement, so a missing one cannot pass for a height
    // of zero.
    float minHeight = -1.0f;
};

// Gives each test a new stepped world with a hidden gateway in it. Tests normally call ShowWith,
// press things through the gateway's public parts, and read the result from labels, preferences
// and `requests`.
class LoginGatewayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gateway = LoginGateway::EnsureInstance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // `gateway` without checking it.
        ASSERT_NE(gateway, nullptr);
    }
    void TearDown() override {
        // Some tests close or remake the view themselves, so the live view is asked for here
        // rather than taken from `gateway`.
        if (LoginGateway::viewObject())
            OnlineViewLayer::CloseView(LoginGateway::viewObject());
    }

    engine::Preferences& prefs() { return sw->services().get<engine::Preferences>(); }
    std::string StoredConsent() {
        // An absent key and a stored empty string both read as "". Tests that need to tell them
        // apart ask prefs().has() instead.
        return prefs().getString(LoginLegalConsentStore::AcceptedPolicySetIdKey, "");
    }

    // Shows the screen with a bundle; counts the sign-in requests.
    void ShowWith(const LoginLegalBundleResponseData* bundle, std::string_view status = "") {
        // The bundle comes first: it sets the documents and reads the tick back from the stored
        // consent, and Show then presents that state. Show also replaces the sign-in callback, so
        // later presses count in `requests`.
        gateway->SetLegalBundle(bundle);
        gateway->Show([this] { ++requests; }, status);
    }
    int Toasts() {
        engine::Object* canvas = sw->find(OnlineToast::CanvasName);
        return canvas ? static_cast<int>(canvas->childCount()) : 0;
    }
    std::string ToastText() {
        engine::Object* canvas = sw->find(OnlineToast::CanvasName);
        if (!canvas || canvas->childCount() == 0)
            return "";
        // The newest toast is the last child of the canvas, so this reads the message just raised
        // even while older ones are still there.
        return canvas->children().back()->getComponentInChildren<engine::ui::Label>()->text;
    }
    // The shake moves the row through its anchored x alone, so this one number is enough to follow
    // it.
    float RowX() const { return engine::ui::rectOf(*gateway->agreementRow).anchoredPosition.x; }
    std::vector<Entry> Content() const {
        std::vector<Entry> out;
        for (engine::Object* child : gateway->popupContent->children()) {
            // Tests open one document after another without a frame in between. Skipping destroyed
            // children keeps leftovers of the previous document out of the count.
            if (child->destroyed())
                continue;
            Entry e{child->name(), child->getComponentInChildren<engine::ui::Label>(true)};
            if (auto* element = child->getComponent<engine::ui::LayoutElement>())
                e.minHeight = element->minHeight;
            out.push_back(e);
        }
        return out;
    }
    // Opens a document and reads the content back at once, with no frame stepped: the entries must
    // exist as soon as OpenLegalDocument returns.
    std::vector<Entry> Render(LoginLegalDocumentData document) {
        gateway->OpenLegalDocument(&document);
        return Content();
    }

    SteppedWorld sw;
    LoginGateway* gateway = nullptr;
    int requests = 0;
};

TEST_F(LoginGatewayTest, LoadsHiddenOnTheOnlineLayerWithEveryPartAndText) {
    EXPECT_EQ(LoginGateway::instance(), gateway);
    EXPECT_EQ(LoginGateway::EnsureInstance(), gateway) << "one gateway";
    // The flag says whether a missing gateway may be created. With one alive, both calls return
    // the same object; after CloseView below, `false` gives null and `true` makes a new one.
    EXPECT_EQ(LoginGateway::SignInScreen(false), gateway) << "the start-up's hook finds it, hidden or not";
    EXPECT_EQ(LoginGateway::SignInScreen(true), gateway);
    EXPECT_EQ(LoginGateway::viewObject(), &gateway->object());
    EXPECT_FALSE(gateway->IsVisible()) << "hidden at creation";
    engine::ui::Canvas* canvas = OnlineViewLayer::onlineCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(gateway->object().parent(), &canvas->object());
    EXPECT_GE(canvas->sortingOrder, LoginGateway::SortingOrder);
    engine::ui::EventDispatcher* dispatcher = engine::ui::UiSystem::ensure(sw.world()).dispatcher();
    ASSERT_NE(dispatcher, nullptr) << "presses reach the screen";
    EXPECT_TRUE(dispatcher->object().root()->persistent());

    // Fatal on purpose: the lines after it, and the other tests, read through these references
    // without a check.
    ASSERT_TRUE(gateway->card && gateway->titleText && gateway->descriptionText && gateway->signInButton &&
                gateway->signInButtonText && gateway->statusText && gateway->agreementRow &&
                gateway->agreementToggle && gateway->agreementCheckmark && gateway->agreementPrefix &&
                gateway->agreementConnector && gateway->termsLink && gateway->termsLinkText &&
                gateway->privacyLink && gateway->privacyLinkText && gateway->legalPopupOverlay &&
                gateway->legalPopupCloseButton && gateway->tapHintText && gateway->popupCard &&
                gateway->popupHeader && gateway->popupTitleText && gateway->popupMetaText &&
                gateway->popupScrollView && gateway->popupContent);
    // Literal texts are compared here, so a missing or renamed language key shows up as a failure
    // instead of matching itself.
    EXPECT_EQ(gateway->titleText->text, "Sign in");
    EXPECT_EQ(gateway->descriptionText->text, Text(Key::GoogleLoginDescription));
    EXPECT_EQ(gateway->signInButtonText->text, "Continue with Google");
    EXPECT_EQ(gateway->agreementPrefix->text, "I agree to");
    EXPECT_EQ(gateway->agreementConnector->text, "and");
    EXPECT_EQ(gateway->tapHintText->text, "Tap outside to close");
    EXPECT_EQ(gateway->termsLinkText->text, "Terms of Service");
    EXPECT_EQ(gateway->privacyLinkText->text, "Privacy Policy");
    EXPECT_FLOAT_EQ(gateway->popupScrollView->scrollSensitivity, 18.0f);
    EXPECT_FALSE(gateway->IsPopupOpen());

    // Closing the view clears the static instance at once, without waiting for a frame, so a
    // lookup straight afterwards cannot return the closed gateway.
    OnlineViewLayer::CloseView(&gateway->object());
    EXPECT_EQ(LoginGateway::instance(), nullptr);
    EXPECT_EQ(LoginGateway::viewObject(), nullptr);
    EXPECT_EQ(LoginGateway::SignInScreen(false), nullptr);
    // The hook returns the interface type. The downcast holds because the object behind it is a
    // LoginGateway, as the checks above have shown.
    gateway = static_cast<LoginGateway*>(LoginGateway::SignInScreen(true));
    ASSERT_NE(gateway, nullptr) << "made again on demand";
    EXPECT_EQ(LoginGateway::instance(), gateway);
}

// The start-up's path through its interface: the first start asks, the player ticks and signs in,
// the server refuses the terms, the consent is withdrawn and the screen shows the box unticked.
TEST_F(LoginGatewayTest, TheStartUpDrivesTheScreenThroughItsInterface) {
    IInteractiveSignInScreen* screen = LoginGateway::SignInScreen(true);
    ASSERT_EQ(screen, gateway);
    const auto bundle = TwoDocuments("legal-3");
    // The first flag allows signing in when there are no documents, the second demands the tick.
    // This is the strict pair: neither missing documents nor an empty box lets a press through.
    screen->SetClientPolicy(false, true);
    screen->SetLegalBundle(&bundle);
    int attempts = 0;
    screen->Show([&] { ++attempts; }, Text(Key::GoogleLoginStatusPrompt));
    EXPECT_TRUE(screen->IsVisible());
    gateway->signInButton->click();
    EXPECT_EQ(attempts, 0) << "unticked";
    gateway->agreementToggle->click();
    gateway->signInButton->click();
    ASSERT_EQ(attempts, 1);
    EXPECT_EQ(StoredConsent(), "legal-3");

    // "terms_not_accepted": the consent goes, the attempt ends and the screen is shown afresh.
    LoginLegalConsentStore::SetAccepted(&bundle, false);
    // The withdrawal above must come before SetLegalBundle below, since that call takes the tick
    // from what is stored. The other way round the box would still show the old consent.
    screen->SetStatusByKey(Key::GoogleLoginStatusFailed);
    screen->SetBusy(false);
    screen->SetLegalBundle(&bundle);
    screen->Show([&] { ++attempts; }, "");
    EXPECT_FALSE(gateway->AgreementAccepted());
    EXPECT_EQ(gateway->agreementCheckmark->text, "");
    // The attempt count stays at 1, so the withdrawn consent blocks the press just as on the first
    // start. Ticking again is what brings it to 2.
    gateway->signInButton->click();
    EXPECT_EQ(attempts, 1);

    gateway->agreementToggle->click();
    gateway->signInButton->click();
    EXPECT_EQ(attempts, 2);
    screen->SetStatusByKey(Key::GoogleLoginStatusSuccess);
    EXPECT_EQ(gateway->statusText->text, "Sign-in completed.");
    screen->Hide();
    EXPECT_FALSE(screen->IsVisible());
}

TEST_F(LoginGatewayTest, ShowAndHide) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle, Text(Key::GoogleLoginStatusPrompt));
    EXPECT_TRUE(gateway->IsVisible());
    EXPECT_EQ(gateway->statusText->text, "Please sign in to continue.");
    EXPECT_FALSE(gateway->IsBusy());
    gateway->SetStatusByKey(Key::GoogleLoginStatusCanceled);
    EXPECT_EQ(gateway->statusText->text, "Sign-in canceled.");
    gateway->SetStatus("");
    EXPECT_EQ(gateway->statusText->text, "");
    gateway->Hide();
    EXPECT_FALSE(gateway->IsVisible());
}

TEST_F(LoginGatewayTest, SignInPressFollowsTheAgreementAndThePolicy) {
    // The tick is demanded if either the client's policy or the bundle asks for it. Only when both
    // are false does the unticked press sign in, as the last row shows.
    const struct Case {
        const char* name;
        bool policyRequires;
        bool bundleRequires;
        bool ticked;
        bool signsIn;
    } cases[] = {
        {"unticked, policy requires the box", true, false, false, false},
        {"ticked, policy requires the box", true, false, true, true},
        {"unticked, only the bundle requires it", false, true, false, false},
        {"ticked, only the bundle requires it", false, true, true, true},
        {"unticked, nobody requires it", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ticked rows store a consent for "set-1", the id each row uses. Left in place, it would
        // make the next row start ticked and its click would untick the box.
        prefs().remove(LoginLegalConsentStore::AcceptedPolicySetIdKey);
        requests = 0;
        auto bundle = TwoDocuments();
        bundle.require_checkbox = c.bundleRequires;
        gateway->SetClientPolicy(false, c.policyRequires);
        ShowWith(&bundle, "ready");
        if (c.ticked)
            gateway->agreementToggle->click();
        // Checks the starting state before the press, so that a fault in the box is not taken for
        // one in the sign-in rule.
        ASSERT_EQ(gateway->AgreementAccepted(), c.ticked);
        const int toastsBefore = Toasts();

        gateway->signInButton->click();
        EXPECT_EQ(requests, c.signsIn ? 1 : 0);
        // A press that goes through sets the busy state by itself and keeps it: the callback here
        // only counts and never calls SetBusy(false). The locked controls checked below follow
        // from that.
        EXPECT_EQ(gateway->IsBusy(), c.signsIn);
        if (c.signsIn) {
            EXPECT_EQ(gateway->statusText->text, "Opening Google sign-in");
            EXPECT_FALSE(gateway->signInButton->interactable) << "locked while busy";
            EXPECT_FALSE(gateway->agreementToggle->interactable);
            EXPECT_FALSE(gateway->IsShaking());
            EXPECT_EQ(Toasts(), toastsBefore);
        } else {
            // A refused press leaves the status line as it was; the message goes to the toast
            // instead.
            EXPECT_EQ(gateway->statusText->text, "ready");
            EXPECT_TRUE(gateway->IsShaking());
            EXPECT_EQ(Toasts(), toastsBefore + 1);
            EXPECT_EQ(ToastText(), "Please accept the terms before signing in.");
            EXPECT_TRUE(gateway->signInButton->interactable) << "the agreement never disables the button";
        }
        sw.seconds(2.5);  // the shake and the toast run out
    }
}

// Busy lasts until someone else ends it: the gateway sets it on a press, and the start-up clears
// it with SetBusy(false) or by showing the screen again.
TEST_F(LoginGatewayTest, WhileBusyPressesDoNothingUntilTheStartUpClearsIt) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    gateway->agreementToggle->click();
    gateway->OnClickSignIn();
    ASSERT_EQ(requests, 1);
    // Called directly as well as clicked. The click is already stopped by the disabled button, so
    // only the direct call shows that the handler refuses by itself.
    gateway->OnClickSignIn();
    gateway->signInButton->click();
    EXPECT_EQ(requests, 1) << "a second press while busy does nothing";

    // The caption is spoilt so that the check after the two calls below proves it was written
    // again, not merely left alone.
    gateway->signInButtonText->text = "stale";
    gateway->SetBusy(false);
    gateway->SetStatusByKey(Key::GoogleLoginStatusFailed);
    EXPECT_EQ(gateway->signInButtonText->text, "Continue with Google");
    EXPECT_TRUE(gateway->signInButton->interactable);
    EXPECT_TRUE(gateway->agreementToggle->interactable);
    EXPECT_EQ(gateway->statusText->text, "Sign-in failed. Please try again.");
    gateway->signInButton->click();
    EXPECT_EQ(requests, 2);

    // Show always starts idle.
    ShowWith(&bundle);
    EXPECT_FALSE(gateway->IsBusy());
}

TEST_F(LoginGatewayTest, TheBoxRecordsConsentAtOnceAndShowsWhatWasStored) {
    const auto bundle = TwoDocuments("legal-7");
    ShowWith(&bundle);
    EXPECT_FALSE(gateway->AgreementAccepted());
    EXPECT_EQ(gateway->agreementCheckmark->text, "");
    EXPECT_EQ(gateway->agreementCheckmark->color, LoginGateway::AgreementCheckmarkIdleColor);
    // The box is tinted through the Graphic on the toggle's own object. The tick mark is a
    // separate label with its own two colours.
    auto* box = gateway->agreementToggle->object().getComponent<engine::ui::Graphic>();
    EXPECT_EQ(box->color, LoginGateway::AgreementUncheckedColor);

    gateway->agreementToggle->click();
    // The id is written by the tick itself. A player who ticks and then closes the game finds the
    // box ticked at the next start.
    EXPECT_EQ(StoredConsent(), "legal-7") << "stored before any sign-in";
    EXPECT_EQ(gateway->agreementCheckmark->text, "\u2713");
    EXPECT_EQ(gateway->agreementCheckmark->color, LoginGateway::AgreementCheckmarkColor);
    EXPECT_EQ(box->color, LoginGateway::AgreementCheckedColor);

    // The next start shows the box ticked.
    gateway->SetLegalBundle(&bundle);
    EXPECT_TRUE(gateway->AgreementAccepted());

    // The server refuses the terms: the start-up withdraws the consent and shows the screen again.
    LoginLegalConsentStore::SetAccepted(&bundle, false);
    ShowWith(&bundle);
    EXPECT_FALSE(gateway->AgreementAccepted());
    EXPECT_EQ(gateway->agreementCheckmark->text, "");

    // Two clicks: the first stores "legal-7" again, the second removes it. The key must be gone
    // altogether, not left with an empty value.
    gateway->agreementToggle->click();
    gateway->agreementToggle->click();
    EXPECT_FALSE(prefs().has(LoginLegalConsentStore::AcceptedPolicySetIdKey)) << "unticking deletes it";

    // A new set of documents asks again, and ticking it replaces the consent to the old set.
    gateway->agreementToggle->click();
    // The click above stored "legal-7". That differs from "legal-8", so the newer bundle starts
    // unticked, and ticking overwrites the single stored id.
    const auto newer = TwoDocuments("legal-8");
    ShowWith(&newer);
    EXPECT_FALSE(gateway->AgreementAccepted());
    gateway->agreementToggle->click();
    EXPECT_EQ(StoredConsent(), "legal-8");
    // Unticking leaves a consent to another set alone (one given elsewhere in the meantime).
    prefs().set(LoginLegalConsentStore::AcceptedPolicySetIdKey, "legal-9");
    // This click unticks "legal-8" while "legal-9" is stored. The ids differ, so nothing is
    // deleted.
    gateway->agreementToggle->click();
    EXPECT_FALSE(gateway->AgreementAccepted());
    EXPECT_EQ(StoredConsent(), "legal-9");
}

// With an empty id there is no policy set to record, so the tick lives in the gateway alone. It is
// enough for this sign-in, but SetLegalBundle reads the store, finds nothing and clears it.
TEST_F(LoginGatewayTest, ABundleWithoutAnIdTicksOnScreenButStoresNothing) {
    const auto bundle = TwoDocuments("");
    ShowWith(&bundle);
    gateway->agreementToggle->click();
    EXPECT_TRUE(gateway->AgreementAccepted());
    EXPECT_FALSE(prefs().has(LoginLegalConsentStore::AcceptedPolicySetIdKey));
    gateway->signInButton->click();
    EXPECT_EQ(requests, 1);
    gateway->SetLegalBundle(&bundle);
    EXPECT_FALSE(gateway->AgreementAccepted()) << "the next start asks again";
}

TEST_F(LoginGatewayTest, WithoutDocumentsTheRowHidesAndThePolicyDecides) {
    // `message` is what Show is given and `status` what the screen then displays. The built-in
    // "unavailable" text steps in only when signing in is not allowed and no message was given; a
    // message such as "Offline" is kept.
    const struct Case {
        const char* name;
        bool allowWithoutDocument;
        const char* message;
        const char* status;
        bool signsIn;
    } cases[] = {
        {"not allowed, no message", false, "", "Legal documents are unavailable. Please try again later.",
         false},
        {"not allowed, with a message", false, "Offline", "Offline", false},
        {"allowed", true, "", "", true},
    };
    // A missing bundle and a bundle with an empty list must behave alike, so the three cases run
    // against both, six runs in all.
    const LoginLegalBundleResponseData empty = Bundle({});
    for (const LoginLegalBundleResponseData* bundle :
         {static_cast<const LoginLegalBundleResponseData*>(nullptr), &empty}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bundle ? ", empty bundle" : ", no bundle"));
            requests = 0;
            // The checkbox is required in each of these runs, yet the allowed case signs in
            // unticked: without documents the first flag alone decides.
            gateway->SetClientPolicy(c.allowWithoutDocument, true);
            ShowWith(bundle, c.message);
            EXPECT_FALSE(gateway->HasLegalDocument());
            EXPECT_FALSE(gateway->agreementRow->activeSelf());
            EXPECT_EQ(gateway->statusText->text, c.status);
            EXPECT_EQ(gateway->signInButton->interactable, c.signsIn);
            // Calls the handler directly, because a click on the disabled button would not reach
            // it. The handler must refuse on its own.
            gateway->OnClickSignIn();
            EXPECT_EQ(requests, c.signsIn ? 1 : 0);
            EXPECT_FALSE(gateway->IsShaking()) << "no documents: nothing to agree to";
            gateway->OnToggleAgreement();
            EXPECT_FALSE(gateway->AgreementAccepted()) << "the box is ignored without documents";
        }
    }
}

TEST_F(LoginGatewayTest, TheButtonsColoursFollowItsState) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    auto* button = gateway->signInButton.get();
    auto* background = button->object().getComponent<engine::ui::Graphic>();
    // What is drawn is the background's colour times the tint of the button's state. The product
    // is compared, so the test does not depend on how the colour is split between the two factors.
    EXPECT_EQ(background->color * button->colors.normal, LoginGateway::PrimaryButtonColor);
    EXPECT_EQ(button->colors.highlighted, LoginGateway::PrimaryButtonHighlightedColor);
    EXPECT_EQ(button->colors.pressed, LoginGateway::PrimaryButtonPressedColor);
    EXPECT_FLOAT_EQ(button->colors.fadeDuration, 0.12f);
    EXPECT_EQ(gateway->signInButtonText->color, LoginGateway::PrimaryButtonTextColor);

    gateway->SetBusy(true);
    // While busy, the four state tints give the same disabled colour, so hovering over or holding
    // the locked button does not light it up.
    for (glm::vec4 tint :
         {button->colors.normal, button->colors.highlighted, button->colors.pressed, button->colors.disabled})
        EXPECT_EQ(background->color * tint, LoginGateway::PrimaryButtonDisabledColor);
    EXPECT_EQ(gateway->signInButtonText->color, LoginGateway::PrimaryButtonTextDisabledColor);
}

TEST_F(LoginGatewayTest, LinksFindTheirDocumentByTypeOrPosition) {
    // Each link looks for its own type first, ignoring case, and then falls back to a position: 0
    // for terms, 1 for privacy. With only a privacy policy, the terms link falls back to slot 0
    // and both links open the same document. With only terms, slot 1 does not exist and the
    // privacy link hides.
    const struct Case {
        const char* name;
        std::vector<const char*> types;
        const char* terms;    // type of the document the terms link opens, "" for a hidden link
        const char* privacy;  // the same for the privacy link
    } cases[] = {
        {"both in order", {"terms_of_service", "privacy_policy"}, "terms_of_service", "privacy_policy"},
        {"both swapped", {"privacy_policy", "terms_of_service"}, "terms_of_service", "privacy_policy"},
        {"types in any case", {"Privacy_Policy", "TERMS_OF_SERVICE"}, "TERMS_OF_SERVICE", "Privacy_Policy"},
        {"only a privacy policy", {"privacy_policy"}, "privacy_policy", "privacy_policy"},
        {"only terms", {"terms_of_service"}, "terms_of_service", ""},
        {"other types, by position", {"cookies", "eula"}, "cookies", "eula"},
        {"one other type", {"eula"}, "eula", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoginLegalDocumentData> documents;
        for (const char* type : c.types)
            documents.push_back(Document(type, std::string("Title of ") + type));
        const auto bundle = Bundle(documents);
        ShowWith(&bundle);
        const auto* terms = gateway->TermsDocument();
        const auto* privacy = gateway->PrivacyDocument();
        EXPECT_EQ(terms ? terms->document_type : "", c.terms);
        EXPECT_EQ(privacy ? privacy->document_type : "", c.privacy);
        EXPECT_EQ(gateway->termsLink->object().activeSelf(), terms != nullptr);
        EXPECT_EQ(gateway->privacyLink->object().activeSelf(), privacy != nullptr);
        // The connecting word "and" needs a link on both sides, so it goes as soon as one of them
        // is hidden.
        EXPECT_EQ(gateway->agreementConnector->object().activeSelf(), terms && privacy);

        // Follows each visible link to its pop-up. The title is compared with the document found
        // for that link, so links wired to each other's documents would fail.
        for (auto [link, document] :
             {std::pair{gateway->termsLink.get(), terms}, std::pair{gateway->privacyLink.get(), privacy}}) {
            if (!document)
                continue;
            link->click();
            EXPECT_TRUE(gateway->IsPopupOpen());
            EXPECT_EQ(gateway->popupTitleText->text, document->title);
            gateway->legalPopupCloseButton->click();
            EXPECT_FALSE(gateway->IsPopupOpen());
        }
    }
    // Null slots in the list are skipped by type and empty by position.
    LoginLegalBundleResponseData holes;
    // Slot 0 is null and slot 1 holds the privacy policy. No document has the terms type and the
    // fallback slot is null, so the terms link hides, while the row stays for the privacy link.
    holes.policy_set_id = "holes";
    holes.documents.emplace();
    holes.documents->emplace_back(std::nullopt);
    holes.documents->emplace_back(Document("privacy_policy"));
    ShowWith(&holes);
    EXPECT_EQ(gateway->TermsDocument(), nullptr);
    ASSERT_NE(gateway->PrivacyDocument(), nullptr);
    EXPECT_FALSE(gateway->termsLink->object().activeSelf());
    EXPECT_TRUE(gateway->agreementRow->activeSelf());
    // The second argument is the fallback position. A null slot (0) and a position past the end
    // (7) both give null.
    EXPECT_EQ(gateway->FindLegalDocument("eula", 0), nullptr);
    EXPECT_EQ(gateway->FindLegalDocument("eula", 7), nullptr);
}

TEST_F(LoginGatewayTest, TheRowLaysItsItemsOutLeftToRight) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    struct Item {
        engine::Object* object;
        const engine::ui::Label* label;  // none for the box
    };
    // The items in the order they should appear. The box has no label and a fixed 36 by 36 size;
    // the others take their width from their text.
    const Item items[] = {{&gateway->agreementToggle->object(), nullptr},
                          {&gateway->agreementPrefix->object(), gateway->agreementPrefix.get()},
                          {&gateway->termsLink->object(), gateway->termsLinkText.get()},
                          {&gateway->agreementConnector->object(), gateway->agreementConnector.get()},
                          {&gateway->privacyLink->object(), gateway->privacyLinkText.get()}};
    // `x` is the left edge of the next item. Positions are centres, so the 36-wide box sits at 18,
    // and after a gap of 6 the next item starts at 42.
    float x = 0.0f;
    for (const Item& item : items) {
        SCOPED_TRACE(item.object->name());
        auto& rect = engine::ui::rectOf(*item.object);
        const glm::vec2 size = rect.sizeDelta;
        if (item.label) {
            // The text's width is rounded up and gets 4 units to spare; without enough room the
            // last letters could be cut or wrapped.
            EXPECT_FLOAT_EQ(size.x, std::ceil(item.label->preferredWidth()) + 4.0f);
            EXPECT_FLOAT_EQ(size.y, 30.0f);
        } else {
            EXPECT_EQ(size, glm::vec2(36.0f, 36.0f));
        }
        EXPECT_EQ(rect.anchorMin, glm::vec2(0.0f, 0.5f));
        EXPECT_FLOAT_EQ(rect.anchoredPosition.x, x + size.x * 0.5f);
        x += size.x + 6.0f;
    }
    const glm::vec2 row = engine::ui::rectOf(*gateway->agreementRow).sizeDelta;
    // The loop adds a gap after the last item too, so one gap of 6 is taken off again. Short rows
    // are held at 420.
    EXPECT_FLOAT_EQ(row.x, std::max(420.0f, x - 6.0f));
    EXPECT_FLOAT_EQ(row.y, 54.0f);

    // Enabled links are bold, coloured and underlined; a single link makes a narrower row, never
    // narrower than 420.
    for (const engine::ui::Label* label : {gateway->termsLinkText.get(), gateway->privacyLinkText.get()}) {
        EXPECT_TRUE(label->bold);
        EXPECT_EQ(label->color, LoginGateway::LinkActiveColor);
        EXPECT_FALSE(label->wrap);
        // The underline is an object of its own beside the label, looked up by name under the
        // label's parent; the name is therefore part of what the view asset must provide.
        engine::Object* underline = label->object().parent()->find("Underline");
        ASSERT_NE(underline, nullptr);
        EXPECT_TRUE(underline->activeSelf());
    }
    auto* linkBackground = gateway->termsLink->object().getComponent<engine::ui::Picture>();
    EXPECT_EQ(linkBackground->color.w, 0.0f);
    EXPECT_TRUE(linkBackground->raycastTarget) << "transparent, but takes presses";

    const auto termsOnly = Bundle({Document("terms_of_service")});
    ShowWith(&termsOnly);
    EXPECT_FALSE(gateway->privacyLink->object().activeSelf());
    EXPECT_FALSE(gateway->privacyLinkText->bold);
    EXPECT_EQ(gateway->privacyLinkText->color, LoginGateway::LinkDisabledColor);
    EXPECT_FALSE(gateway->privacyLink->interactable);
    EXPECT_FALSE(gateway->agreementConnector->object().activeSelf());
    // The width of the row with one link: box, gap, prefix, gap, terms link. The hidden connector
    // and privacy link take neither width nor a gap.
    const float narrow = 36.0f + 6.0f + std::ceil(gateway->agreementPrefix->preferredWidth()) + 4.0f + 6.0f +
                         std::ceil(gateway->termsLinkText->preferredWidth()) + 4.0f;
    EXPECT_FLOAT_EQ(engine::ui::rectOf(*gateway->agreementRow).sizeDelta.x, std::max(420.0f, narrow));
}

TEST_F(LoginGatewayTest, TheShakeSwingsTheRowAndPutsItBack) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    const float rest = RowX();
    gateway->signInButton->click();
    ASSERT_TRUE(gateway->IsShaking());
    double elapsed = 0.0;
    for (int frame = 1; frame < 21; ++frame) {
        sw.frame();
        elapsed += sw.frameTime();
        // Follows the decaying swing: t runs from 0 to 1 over 0.36 s, and eight half-turns of the
        // sine make four full swings of up to 14 units. At t = 1/16 the sine is 1 and the offset
        // is 15/16 of 14, about 13.1.
        const float t = static_cast<float>(std::min(1.0, elapsed / 0.36));
        const float expected = (1.0f - t) * std::sin(t * std::numbers::pi_v<float> * 8.0f) * 14.0f;
        EXPECT_NEAR(RowX() - rest, expected, 1e-3f) << "frame " << frame;
    }
    sw.frame();
    sw.frame();
    EXPECT_FALSE(gateway->IsShaking());
    // Compared exactly, not nearly: the stored rest position must be put back, or small remainders
    // would add up over many shakes.
    EXPECT_EQ(RowX(), rest);

    // A press during a shake starts it over from the same rest position, and a hide in the middle
    // of one puts the row back too.
    gateway->signInButton->click();
    sw.frames(5);
    // Makes sure that the next press really lands in the middle of a swing. If the row happened to
    // be at rest, the restart would prove nothing, as taking the current position for the rest
    // position would also pass.
    ASSERT_NE(RowX(), rest);
    gateway->signInButton->click();
    sw.frames(7);
    ASSERT_NE(RowX(), rest);
    gateway->signInButton->click();
    sw.seconds(0.5);
    EXPECT_EQ(RowX(), rest);

    gateway->signInButton->click();
    sw.frames(4);
    ASSERT_NE(RowX(), rest);
    // Hiding must restore the row itself, with no further frame. The half second after the next
    // Show is longer than a whole shake and would reveal one that was still running.
    gateway->Hide();
    EXPECT_EQ(RowX(), rest);
    gateway->Show({}, "");
    sw.seconds(0.5);
    EXPECT_EQ(RowX(), rest);
}

TEST_F(LoginGatewayTest, ThePopupShowsTitleAndMetaAndClosesOnEveryWayOut) {
    // The title is cleaned to one line: "  Terms <b>of</b>\nUse " loses its tags, its break
    // becomes a space and its ends are trimmed. A title with nothing left, such as " <br> ", gives
    // way to a default chosen by type. The meta line joins "v" plus version and date with " | "
    // only when both exist.
    const struct Case {
        const char* name;
        const char* type;
        const char* title;
        const char* version;
        const char* effective;
        const char* shownTitle;
        const char* meta;
    } cases[] = {
        {"everything", "terms_of_service", "  Terms <b>of</b>\nUse ", "3", "2026-01-01", "Terms of Use",
         "v3 | 2026-01-01"},
        {"version only", "terms_of_service", "T", "1.2", "", "T", "v1.2"},
        {"date only", "terms_of_service", "T", "", "2026-02-02", "T", "2026-02-02"},
        {"neither", "terms_of_service", "T", "", "", "T", ""},
        {"untitled privacy policy", "PRIVACY_POLICY", "", "", "", "Privacy Policy", ""},
        {"untitled other", "eula", " <br> ", "", "", "Terms of Service", ""},
        {"markup in the title stays text", "terms_of_service", "&lt;color=#FF0000&gt;Red", "", "",
         "<color=#FF0000>Red", ""},
    };
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginLegalDocumentData d = Document(c.type, c.title);
        d.version = c.version;
        d.effective_at = c.effective;
        gateway->OpenLegalDocument(&d);
        EXPECT_TRUE(gateway->IsPopupOpen());
        EXPECT_EQ(gateway->popupTitleText->text, c.shownTitle);
        // The title's label does not read markup, so a decoded "<color=#FF0000>" is shown as plain
        // characters and needs no escaping.
        EXPECT_FALSE(gateway->popupTitleText->richText);
        EXPECT_EQ(gateway->popupMetaText->text, c.meta);
    }
    // The pop-up is still open from the last row. A null document must neither close it nor be
    // read.
    gateway->OpenLegalDocument(nullptr);
    EXPECT_TRUE(gateway->IsPopupOpen()) << "no document: nothing happens";

    // The ways out: the overlay, and three calls the start-up makes. If a new bundle left the
    // pop-up open, it would go on showing a document of the old one.
    const struct Way {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"overlay press", [&] { gateway->legalPopupCloseButton->click(); }},
        {"new bundle", [&] { gateway->SetLegalBundle(&bundle); }},
        {"show", [&] { gateway->Show({}, ""); }},
        {"hide", [&] { gateway->Hide(); }},
    };
    for (const Way& w : ways) {
        // The last way hides the screen and each opens from a closed pop-up, so every round starts
        // by showing the screen again.
        gateway->Show({}, "");
        gateway->termsLink->click();
        ASSERT_TRUE(gateway->IsPopupOpen()) << w.name;
        w.close();
        EXPECT_FALSE(gateway->IsPopupOpen()) << w.name;
    }
}

TEST_F(LoginGatewayTest, BlocksRenderByTypeWithTheirSizesAndStyles) {
    // Block types are matched without regard to case, and an empty or unknown type renders as a
    // paragraph, so a new kind of block still shows its text.
    const struct Case {
        const char* name;
        LoginLegalBlockData block;
        float size;
        bool bold;
        bool italic;
        glm::vec4 color;
        float spacing;
    } cases[] = {
        {"heading 1", Block("heading", "H", 1), 28.0f, true, false, LoginGateway::InkColor, 16.0f},
        {"heading 2 in any case", Block("Heading", "H", 2), 24.0f, true, false, LoginGateway::InkColor,
         16.0f},
        {"heading 3", Block("HEADING", "H", 3), 20.0f, true, false, LoginGateway::InkColor, 16.0f},
        {"heading 0", Block("heading", "H", 0), 20.0f, true, false, LoginGateway::InkColor, 16.0f},
        {"paragraph", Block("paragraph", "H"), 20.0f, false, false, LoginGateway::InkColor, 12.0f},
        {"no type", Block("", "H"), 20.0f, false, false, LoginGateway::InkColor, 12.0f},
        {"unknown type", Block("table", "H"), 20.0f, false, false, LoginGateway::InkColor, 12.0f},
        {"quote", Block("quote", "H"), 20.0f, false, true, LoginGateway::SecondaryInkColor, 12.0f},
    };
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginLegalDocumentData d = Document("terms_of_service");
        d.blocks.emplace();
        d.blocks->emplace_back(c.block);
        const auto entries = Render(d);
        ASSERT_EQ(entries.size(), 1u);
        const Entry& e = entries[0];
        EXPECT_EQ(e.name, "TextBlock");
        ASSERT_NE(e.label, nullptr);
        EXPECT_EQ(e.label->text, "H");
        EXPECT_FLOAT_EQ(e.label->fontSize, c.size);
        EXPECT_EQ(e.label->bold, c.bold);
        EXPECT_EQ(e.label->italic, c.italic);
        EXPECT_EQ(e.label->color, c.color);
        // The least height is the font size plus the spacing for the block's type: 28 + 16 = 44
        // for a first-level heading, 20 + 12 = 32 for a paragraph.
        EXPECT_FLOAT_EQ(e.minHeight, c.size + c.spacing);
        // Unlike the title, the body's labels do read markup, which is why server text must be
        // escaped before it gets here.
        EXPECT_TRUE(e.label->richText);
        EXPECT_TRUE(e.label->wrap);
        EXPECT_EQ(e.label->alignment, engine::ui::TextAlignment::UpperLeft);
        EXPECT_FLOAT_EQ(e.label->lineSpacing, 1.24f);
        EXPECT_FALSE(e.label->raycastTarget);
    }
}

TEST_F(LoginGatewayTest, ListsDividersAndTheFallbackToRawText) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    // Turns a null pointer into an empty slot in the list, as a null entry in the server's array
    // would be. The other items carry plain text and no runs.
    const auto items = [](std::vector<const char*> texts) {
        std::vector<std::optional<LoginLegalListItemData>> out;
        for (const char* t : texts)
            out.push_back(t ? std::optional<LoginLegalListItemData>(LoginLegalListItemData{t, std::nullopt})
                            : std::nullopt);
        return out;
    };
    const struct Case {
        const char* name;
        std::vector<LoginLegalBlockData> blocks;
        // The texts expected, in order. Bullets and numbers are part of an item's text, and the
        // number counts rendered items: with a null between "one" and "two" the list still reads
        // 1, 2, 3.
        std::vector<std::string> entries;  // "-" for a divider
    } cases[] = {
        {"unordered items",
         {[&] {
             auto b = Block("list");
             b.items = items({"one", "two"});
             return b;
         }()},
         {"\u2022 one", "\u2022 two"}},
        {"ordered items, null slots skipped",
         {[&] {
             auto b = Block("List");
             b.ordered = true;
             b.items = items({"one", nullptr, "two", "three"});
             return b;
         }()},
         {"1. one", "2. two", "3. three"}},
        {"list of text only", {Block("list", "alone")}, {"\u2022 alone"}},
        {"ordered list of text only",
         {[&] {
             auto b = Block("list", "alone");
             b.ordered = true;
             return b;
         }()},
         {"1. alone"}},
        {"divider between paragraphs",
         {Block("paragraph", "a"), Block("divider"), Block("paragraph", "b")},
         {"a", "-", "b"}},
        {"an empty list renders nothing, so the raw text shows",
         {Block("list")},
         {"Body of terms_of_service"}},
        {"no blocks at all: the raw text", {}, {"Body of terms_of_service"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginLegalDocumentData d = Document("terms_of_service");
        // With no blocks in the row, `blocks` stays unset instead of becoming an empty list. The
        // raw text is used there, and also when the blocks are present but render nothing, as an
        // empty list does.
        if (!c.blocks.empty()) {
            d.blocks.emplace();
            for (const auto& b : c.blocks)
                d.blocks->emplace_back(b);
        }
        const auto entries = Render(d);
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (c.entries[i] == "-") {
                EXPECT_EQ(entries[i].name, "Divider");
                EXPECT_FLOAT_EQ(entries[i].minHeight, 20.0f);
                // A divider carries no label; its visible part is a Picture lower down in a
                // 20-unit-high element.
                EXPECT_EQ(entries[i].label, nullptr);
                auto* line = gateway->popupContent->child(i)->getComponentInChildren<engine::ui::Picture>();
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->color, LoginGateway::DividerColor);
                continue;
            }
            ASSERT_NE(entries[i].label, nullptr) << i;
            EXPECT_EQ(entries[i].label->text, c.entries[i]);
        }
        // `name` is a C string, so it is turned into a std::string to compare its characters;
        // comparing two pointers would not. The height is 20 for the text plus 10 for the list's
        // spacing.
        if (c.name == std::string("unordered items")) {
            EXPECT_FLOAT_EQ(entries[0].minHeight, 30.0f) << "lists are spaced by 10";
        }
    }
}

TEST_F(LoginGatewayTest, RawTextSplitsAtBlankLinesAfterItsTagsBecomeLineBreaks) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    // The raw text is normalised first and split into entries at blank lines afterwards.
    // "<li>one</li><li>two</li>" has two breaks between its items and makes two entries, while a
    // single <br> stays inside one. The "<" of "1 &lt; 2" is decoded and then escaped again, so
    // the label's text holds "&lt;".
    const struct Case {
        const char* raw;
        std::vector<std::string> entries;
    } cases[] = {
        {"A</p>\n<p>B", {"A", "B"}},
        {"A<br>B", {"A\nB"}},
        {"  A  \n\n\n\n  B ", {"A", "B"}},
        {"<ul><li>one</li><li>two</li></ul>", {"- one", "- two"}},
        {"1 &lt; 2 &amp;&nbsp;3", {"1 &lt; 2 & 3"}},
        {"<script>alert(1)</script>", {"alert(1)"}},
        {"", {}},
        {" \n\n \t ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        LoginLegalDocumentData d = Document("terms_of_service");
        d.raw_text = c.raw;
        const auto entries = Render(d);
        std::vector<std::string> texts;
        for (const Entry& e : entries)
            texts.push_back(e.label ? e.label->text : "<no label>");
        EXPECT_EQ(texts, c.entries);
    }
    // A document opened after another shows only its own content.
    LoginLegalDocumentData first = Document("terms_of_service");
    // Three entries followed by one, without a frame between them: the second document must
    // replace the first one's content, not add to it.
    first.raw_text = "a\n\nb\n\nc";
    ASSERT_EQ(Render(first).size(), 3u);
    LoginLegalDocumentData second = Document("terms_of_service");
    second.raw_text = "only";
    EXPECT_EQ(Render(second).size(), 1u);
}

TEST(LoginGatewayRunsTest, RunsBecomeTheRichTextsMarkup) {
    // Tags nest in a fixed order: colour outside, then italic, then bold next to the text. A link
    // contributes only its colour; its address never enters the markup. References are decoded
    // before escaping, so "&lt;b&gt;" turns into "<b>" and back into "&lt;b&gt;".
    const struct Case {
        const char* name;
        std::vector<LoginLegalInlineRunData> runs;
        const char* markup;
    } cases[] = {
        {"plain", {InlineRun("Hello")}, "Hello"},
        {"bold", {InlineRun("B", true)}, "<b>B</b>"},
        {"italic", {InlineRun("I", false, true)}, "<i>I</i>"},
        {"bold and italic", {InlineRun("BI", true, true)}, "<i><b>BI</b></i>"},
        {"link", {InlineRun("site", false, false, "https://example.test")}, "<color=#1A73E8>site</color>"},
        {"bold link", {InlineRun("x", true, false, "l")}, "<color=#1A73E8><b>x</b></color>"},
        {"concatenated", {InlineRun("a "), InlineRun("b", true), InlineRun(" c")}, "a <b>b</b> c"},
        {"less-than never opens a tag", {InlineRun("1 < 2 > 0")}, "1 &lt; 2 &gt; 0"},
        {"references decoded first", {InlineRun("&amp; &lt;b&gt;")}, "& &lt;b&gt;"},
        {"no-break space", {InlineRun("a\u00A0b")}, "a b"},
        {"underline not drawn",
         {[] {
             auto r = InlineRun("u");
             r.underline = true;
             return r;
         }()},
         "u"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginGateway::BuildRichTextFromRuns(Runs(c.runs)), c.markup) << c.name;
    EXPECT_EQ(LoginGateway::BuildRichTextFromRuns(std::nullopt), "");
    // A null run inside the list is passed over, and missing runs altogether give an empty string.
    LegalRuns holes;
    holes.emplace();
    holes->emplace_back(std::nullopt);
    holes->emplace_back(InlineRun("kept"));
    EXPECT_EQ(LoginGateway::BuildRichTextFromRuns(holes), "kept");
}

TEST_F(LoginGatewayTest, HostileTextNeverBecomesMarkup) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    // Each entry is drawn as one run in the label's own colour and weight, whatever the server wrote.
    const struct Case {
        const char* name;
        LoginLegalBlockData block;
        // What the player would read, taken after the label's markup has been parsed. Runs keep
        // tags as visible characters, whereas a block's `text` has them removed, so "<b>x</b>" in
        // `text` shows as "x".
        const char* shown;
    } cases[] = {
        {"colour tag in a run",
         [] {
             auto b = Block("paragraph");
             b.runs = Runs({InlineRun("<color=#FF0000>red</color>")});
             return b;
         }(),
         "<color=#FF0000>red</color>"},
        {"escaped tag in a run",
         [] {
             auto b = Block("paragraph");
             b.runs = Runs({InlineRun("&lt;b&gt;bold&lt;/b&gt;")});
             return b;
         }(),
         "<b>bold</b>"},
        {"doubly escaped tag in a run",
         [] {
             auto b = Block("paragraph");
             // Decoding once leaves "&lt;b&gt;". Escaping does not touch "&", so that string goes
             // to the label as it is and reads "<b>": one level of escaping is lost, but no tag is
             // formed.
             b.runs = Runs({InlineRun("&amp;lt;b&amp;gt;")});
             return b;
         }(),
         "<b>"},
        {"tags in text are dropped", Block("paragraph", "<b>x</b><color=#FF0000>y"), "xy"},
        {"unclosed tag", Block("paragraph", "a <b"), "a <b"},
        {"a lone greater-than", Block("quote", "a > b"), "a > b"},
        {"list item with markup",
         [] {
             auto b = Block("list");
             b.items.emplace();
             b.items->push_back(LoginLegalListItemData{"", Runs({InlineRun("<i>", true)})});
             return b;
         }(),
         "\u2022 <i>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginLegalDocumentData d = Document("terms_of_service");
        d.blocks.emplace();
        d.blocks->emplace_back(c.block);
        const auto entries = Render(d);
        ASSERT_EQ(entries.size(), 1u);
        const engine::ui::Label& label = *entries[0].label;
        EXPECT_EQ(engine::ui::RichText::plainText(label.text), c.shown);
        // A run with a colour of its own would mean that some of the server's text had been taken
        // for a colour tag, even if the visible characters matched.
        std::size_t coloured = 0;
        for (const engine::ui::TextRun& run : label.runs())
            coloured += run.color ? 1 : 0;
        EXPECT_EQ(coloured, 0u) << label.text;
    }

    // A long hostile document still renders, one entry per paragraph.
    LoginLegalDocumentData d = Document("terms_of_service");
    // Adds to the "Body of ..." text already there, which simply becomes part of the first
    // paragraph, so the count stays at 400. "<br/<br" has no ">" and therefore makes no extra
    // breaks.
    for (int i = 0; i < 400; ++i)
        d.raw_text += "<<<<<<&#x;&#99999999;<br/<br\n\n";
    const auto entries = Render(d);
    EXPECT_EQ(entries.size(), 400u);
}

TEST_F(LoginGatewayTest, ThePopupsContentScrollsFromTheTop) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    LoginLegalDocumentData d = Document("terms_of_service");
    for (int i = 0; i < 60; ++i)
        d.raw_text += "Paragraph " + std::to_string(i) + " of a long document.\n\n";
    gateway->OpenLegalDocument(&d);
    // The content's height comes from the layout, so a frame has to pass before it can be measured
    // against the viewport.
    sw.frame();
    auto* scroll = gateway->popupScrollView.get();
    const float viewport = scroll->viewport()->size().y;
    EXPECT_GT(scroll->content()->size().y, viewport * 2.0f) << "the content grew with its text";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);
    // 1 is the top and 0 the bottom. Scrolling down first makes the reopening prove something,
    // since the position would otherwise be 1 already.
    scroll->setVerticalNormalizedPosition(0.0f);
    gateway->OpenLegalDocument(&d);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f) << "a document opens at its top";
}

TEST_F(LoginGatewayTest, PressesThroughThePointerReachTheBoxTheLinksAndTheOverlay) {
    const auto bundle = TwoDocuments();
    ShowWith(&bundle);
    // The cast relies on the stepped world using a ScriptedPointer as its pointer device.
    auto& pointer = static_cast<engine::ScriptedPointer&>(sw->services().get<engine::PointerDevice>());
    // Presses the centre of an object through the input system, unlike click(), so anything lying
    // on top of it or not taking presses would make the test fail.
    const auto tap = [&](const engine::Object& o) {
        const auto c = engine::ui::UiRect::frameOf(o).screenCorners();
        pointer.press((c[0] + c[2]) * 0.5f);
        sw.frame();
        pointer.release();
        sw.frame();
    };
    sw.frame();
    tap(gateway->agreementToggle->object());
    EXPECT_TRUE(gateway->AgreementAccepted());
    tap(gateway->privacyLink->object());
    ASSERT_TRUE(gateway->IsPopupOpen());
    EXPECT_EQ(gateway->popupTitleText->text, "Privacy");
    // The card lies on the overlay and does not keep the press for itself, so a tap on the text
    // closes the pop-up as well.
    tap(*gateway->popupCard);
    EXPECT_FALSE(gateway->IsPopupOpen()) << "a press anywhere on the overlay closes it";
    tap(gateway->termsLink->object());
    ASSERT_TRUE(gateway->IsPopupOpen());
    EXPECT_EQ(gateway->popupTitleText->text, "Terms");
    tap(gateway->tapHintText->object());
    EXPECT_FALSE(gateway->IsPopupOpen());
    // This goes through because the first tap ticked the box; opening and closing documents in
    // between does not change the tick.
    tap(gateway->signInButton->object());
    EXPECT_EQ(requests, 1);
}

TEST(LoginGatewayScaleTest, TheCardGrowsWithTheScreenWithinLimits) {
    // The rows fit the smaller of width / 860 and height / 1400, held between 1 and 1.25. 946 by
    // 1540 gives 1.1 both ways; 2000 by 1400 is held at 1 by its height; 1080 by 1920 gives 1.256
    // and is cut to 1.25. A side of zero or less gives 1.
    const struct Case {
        glm::vec2 screen;
        float scale;
    } cases[] = {
        {{540, 960}, 1.0f},   {{860, 1400}, 1.0f},   {{946, 1540}, 1.1f}, {{1080, 1920}, 1.25f},
        {{2000, 1400}, 1.0f}, {{1290, 2796}, 1.25f}, {{0, 1920}, 1.0f},   {{1080, -1}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LoginGateway::CardScale(c.screen), c.scale) << c.screen.x << "x" << c.screen.y;

    SteppedWorld sw;
    auto& screen = sw->services().get<engine::Screen>();
    // The size is set before the gateway is made, as the scale is first applied at creation.
    screen.width = 946;
    screen.height = 1540;
    LoginGateway* gateway = LoginGateway::EnsureInstance();
    ASSERT_NE(gateway, nullptr);
    EXPECT_FLOAT_EQ(gateway->card->localScale().x, 1.1f);
    EXPECT_FLOAT_EQ(gateway->card->localScale().y, 1.1f);
    screen.width = 1080;
    screen.height = 1920;
    gateway->Show({}, "");
    EXPECT_FLOAT_EQ(gateway->card->localScale().x, 1.25f) << "applied again on Show";
    OnlineViewLayer::CloseView(LoginGateway::viewObject());
}

TEST(LoginGatewayAssetTest, AViewWithoutItsPartsStillWorks) {
    SteppedWorld sw;
    // The replaced asset holds a bare root with no card, labels or buttons, so each reference in
    // the gateway stays empty. The calls below must then skip the missing parts while the rules
    // still hold.
    sw->resources().addOverride(LoginGateway::AssetPath, R"({ "name": "Bare" })");
    LoginGateway* gateway = LoginGateway::EnsureInstance();
    ASSERT_NE(gateway, nullptr) << "the gateway is added to a view that lacks it";
    EXPECT_FALSE(gateway->IsVisible());
    const auto bundle = TwoDocuments();
    int requests = 0;
    gateway->SetLegalBundle(&bundle);
    gateway->Show([&] { ++requests; }, "hello");
    EXPECT_TRUE(gateway->IsVisible());
    // The agreement is still enforced although there is no box to see: the tick is state of the
    // gateway, and OnToggleAgreement changes it without a toggle.
    gateway->OnClickSignIn();
    EXPECT_EQ(requests, 0) << "unticked";
    gateway->OnToggleAgreement();
    gateway->OnClickSignIn();
    EXPECT_EQ(requests, 1);
    gateway->OpenLegalDocument(gateway->TermsDocument());
    EXPECT_FALSE(gateway->IsPopupOpen()) << "no pop-up to open";
    // Steps a second of frames, so that the per-frame work also meets the view without its parts.
    sw.seconds(1.0);
    // The first gateway has to go before the second asset is tried, because EnsureInstance would
    // return the living one and never load it.
    OnlineViewLayer::CloseView(LoginGateway::viewObject());
    EXPECT_EQ(LoginGateway::instance(), nullptr);

    sw->resources().addOverride(LoginGateway::AssetPath, "not json");
    // An asset that cannot be parsed gives null, and no half-made instance may stay behind for
    // later lookups to find.
    EXPECT_EQ(LoginGateway::EnsureInstance(), nullptr);
    EXPECT_EQ(LoginGateway::instance(), nullptr);
}

}  // namespace
}  // namespace online
